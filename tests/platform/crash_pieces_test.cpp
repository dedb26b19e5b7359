/*
 * Checks the parts of the crash handler one by one in a healthy process: text building, clock,
 * signal translation, zip writing, stack walking and the dump. Most tests give fixed input and
 * compare with known results. The zip and the dump are written through a file descriptor into a
 * temporary folder and then read back by separate code, libzip for the one and dump_streams for
 * the other.
 */
#include "platform/crash/crash_clock.h"
#include "platform/crash/exception_record.h"
#include "platform/crash/minidump_writer.h"
#include "platform/crash/safe_text.h"
#include "platform/crash/stack_walk.h"
#include "platform/crash/stored_zip.h"
#include "tests/platform/support/temp_folder.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

// Outside the anonymous namespace: only exported functions have names.
__attribute__((noinline)) void velor_named_caller(std::vector<std::string>& names) {
  platform::stack_frame frames[32];
  // Null instead of a crash context walks the stack of the calling thread, so this function has to
  // be among the frames.
  size_t count = platform::walk_stack(nullptr, frames, 32);
  platform::address_name name;
  for (size_t i = 0; i < count; ++i)
    if (platform::resolve_address(frames[i].lookup, name)) names.push_back(name.symbol);
  // A side effect the compiler must keep behind the loop, so no call above it can become a tail
  // call that drops this frame.
  asm volatile("" ::: "memory");
}

namespace {

TEST(SafeText, FormatsLikeTheCrashTextsNeed) {
  platform::safe_text_buffer<128> t;
  // The width sets the padding: 8 fills hex with zeros to "0000001A", 3 puts 5 on the right as "
  // 5", and -3 puts it on the left as "5  ". The third argument of add_hex selects capital
  // letters, that of add_udec the fill character.
  t.add("[").add_hex(0xC0000005, -8).add("]");
  t.add(" ").add_hex(0x1A, 8, true).add(" ").add_dec(-42).add(" ").add_udec(7, 3, '0');
  t.add(" ").add_dec(5, -3).add("|").add_dec(5, 3);
  EXPECT_STREQ(t.c_str(), "[c0000005] 0000001A -42 007 5  |  5");
  EXPECT_FALSE(t.truncated());
}

TEST(SafeText, CutsWhatDoesNotFitAndSaysSo) {
  // The size includes the closing zero, so 8 leaves room for seven characters.
  platform::safe_text_buffer<8> t;
  t.add("0123456789");
  EXPECT_STREQ(t.c_str(), "0123456");
  EXPECT_TRUE(t.truncated());
}

TEST(SafeText, MakeDirectoriesCreatesParents) {
  const wav_test::temp_folder tmp;
  const std::string root = tmp.path();
  std::string deep = root + "/a/b/c";
  EXPECT_TRUE(platform::make_directories(deep.c_str()));
  struct stat info;
  EXPECT_EQ(stat(deep.c_str(), &info), 0);
  // A directory that already exists counts as success.
  EXPECT_TRUE(platform::make_directories(deep.c_str()));
  std::string under_file = root + "/file";
  // Leaves an empty regular file, under which no directory can be made.
  close(open(under_file.c_str(), O_CREAT | O_WRONLY, 0600));
  EXPECT_FALSE(platform::make_directories((under_file + "/x").c_str()));
}

TEST(CrashClock, CivilDatesFromUnixSeconds) {
  struct row {
    int64_t seconds;
    int year, month, day, hour, minute, second;
  } rows[] = {
      {0, 1970, 1, 1, 0, 0, 0},
      {1452083696, 2016, 1, 6, 12, 34, 56},
      {951782400, 2000, 2, 29, 0, 0, 0},
      {4102444799, 2099, 12, 31, 23, 59, 59},
  };
  for (const row& r : rows) {
    platform::civil_time t = platform::civil_from_unix(r.seconds);
    EXPECT_EQ(t.year, r.year) << r.seconds;
    EXPECT_EQ(t.month, r.month) << r.seconds;
    EXPECT_EQ(t.day, r.day) << r.seconds;
    EXPECT_EQ(t.hour, r.hour) << r.seconds;
    EXPECT_EQ(t.minute, r.minute) << r.seconds;
    EXPECT_EQ(t.second, r.second) << r.seconds;
  }
}

TEST(CrashClock, LocalTimeAgreesWithLocaltime) {
  setenv("TZ", "Asia/Shanghai", 1);
  // Called after TZ is set, and again after it is unset, so the clock does not keep the zone of
  // this test.
  platform::prepare_crash_clock();
  time_t now = time(nullptr);
  platform::civil_time ours = platform::crash_local_time_now();
  struct tm theirs {};
  localtime_r(&now, &theirs);
  unsetenv("TZ");
  platform::prepare_crash_clock();
  // Minutes and seconds are not compared, since the two clock readings are taken one after the
  // other and may differ by a second.
  EXPECT_EQ(ours.year, theirs.tm_year + 1900);
  EXPECT_EQ(ours.day, theirs.tm_mday);
  EXPECT_EQ(ours.hour, theirs.tm_hour);
}

TEST(ExceptionRecord, SignalsMapToTheirExceptionCodes) {
  struct row {
    int signal;
    int si_code;
    uint32_t code;
  } rows[] = {
      {SIGSEGV, SEGV_MAPERR, platform::exception_access_violation},
      {SIGFPE, FPE_INTDIV, platform::exception_int_divide_by_zero},
      {SIGFPE, FPE_INTOVF, platform::exception_int_overflow},
      {SIGFPE, FPE_FLTDIV, platform::exception_flt_divide_by_zero},
      {SIGFPE, FPE_FLTOVF, platform::exception_flt_overflow},
      {SIGFPE, FPE_FLTUND, platform::exception_flt_underflow},
      {SIGFPE, FPE_FLTRES, platform::exception_flt_inexact_result},
      {SIGFPE, FPE_FLTINV, platform::exception_flt_invalid_operation},
      {SIGILL, ILL_ILLOPC, platform::exception_illegal_instruction},
      {SIGILL, ILL_PRVOPC, platform::exception_priv_instruction},
      {SIGBUS, BUS_ADRALN, platform::exception_datatype_misalignment},
      {SIGBUS, BUS_ADRERR, platform::exception_in_page_error},
      {SIGABRT, SI_TKILL, platform::exception_fatal_app_exit},
  };
  // One signal can stand for several exceptions, which si_code tells apart. No context is passed,
  // so there is no stack pointer to compare with the address and the SIGSEGV row stays an access
  // violation.
  for (const row& r : rows) {
    siginfo_t info {};
    info.si_code = r.si_code;
    info.si_addr = reinterpret_cast<void*>(0x1000);
    platform::exception_record record = platform::exception_record_from_signal(r.signal, info, nullptr);
    EXPECT_EQ(record.code, r.code) << r.signal << "/" << r.si_code;
    EXPECT_EQ(record.signal, r.signal);
  }
}

TEST(ExceptionRecord, FaultNextToTheStackPointerIsAStackOverflow) {
  // A made-up x86-64 context in which only the stack pointer is set.
  ucontext_t context {};
  context.uc_mcontext.gregs[REG_RSP] = 0x7ffff0001000;
  siginfo_t info {};
  info.si_code = SEGV_ACCERR;
  // Eight bytes below the stack pointer, where a push would write: 0x7ffff0001000 - 8 =
  // 0x7ffff0000ff8.
  info.si_addr = reinterpret_cast<void*>(0x7ffff0000ff8);
  EXPECT_EQ(platform::exception_record_from_signal(SIGSEGV, info, &context).code,
            platform::exception_stack_overflow);
  // The same signal with an address far from the stack pointer is a plain access violation, and
  // its second parameter is the faulting address, here 0.
  info.si_addr = nullptr;
  platform::exception_record record = platform::exception_record_from_signal(SIGSEGV, info, &context);
  EXPECT_EQ(record.code, platform::exception_access_violation);
  EXPECT_EQ(record.param_count, 2);
  EXPECT_EQ(record.params[1], 0u);
}

TEST(StoredZip, ArchiveOpensWithLibzipAndHoldsTheBytes) {
  const wav_test::temp_folder tmp;
  const std::string path = tmp.file("out.zip");
  int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  platform::stored_zip zip(fd);
  platform::civil_time when = platform::civil_from_unix(1452083696);
  std::string big(200000, 'x');
  // Every seventh byte takes the low byte of its index, so the entry holds binary data with zero
  // bytes and not one repeated letter.
  for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>(i);
  ASSERT_TRUE(zip.begin_entry("first.txt", when));
  ASSERT_TRUE(zip.write("hello ", 6));
  // Two writes go into one entry, so size and checksum have to build up across calls.
  ASSERT_TRUE(zip.write("world", 5));
  ASSERT_TRUE(zip.end_entry());
  ASSERT_TRUE(zip.begin_entry("second.bin", when));
  ASSERT_TRUE(zip.write(big.data(), big.size()));
  // The second entry is still open here; finish closes it before it completes the archive.
  ASSERT_TRUE(zip.finish());
  close(fd);

  int error = 0;
  // ZIP_CHECKCONS makes libzip compare the entry headers with the central directory and refuse the
  // archive if they disagree.
  zip_t* archive = zip_open(path.c_str(), ZIP_CHECKCONS | ZIP_RDONLY, &error);
  ASSERT_NE(archive, nullptr) << error;
  ASSERT_EQ(zip_get_num_entries(archive, 0), 2);
  std::vector<std::string> expected = {"hello world", big};
  for (int i = 0; i < 2; ++i) {
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(archive, i, 0, &st), 0);
    EXPECT_STREQ(st.name, i == 0 ? "first.txt" : "second.bin");
    struct tm local {};
    // Zip times carry no zone and libzip takes them as local time, so the year is compared in
    // local time too.
    localtime_r(&st.mtime, &local);
    EXPECT_EQ(local.tm_year + 1900, 2016);
    zip_file_t* file = zip_fopen_index(archive, i, 0);
    ASSERT_NE(file, nullptr);
    std::string content(st.size, '\0');
    // libzip checks the CRC when the entry has been read to its end.
    EXPECT_EQ(zip_fread(file, content.data(), st.size), static_cast<zip_int64_t>(st.size));
    char extra;
    // Must return 0 for the end of the entry; a checksum mismatch would give -1.
    EXPECT_EQ(zip_fread(file, &extra, 1), 0);
    EXPECT_EQ(zip_fclose(file), 0);
    EXPECT_EQ(content, expected[i]);
  }
  zip_close(archive);
}

TEST(StoredZip, Crc32OfAKnownText) {
  // The well-known check value of CRC-32 for these nine digits.
  EXPECT_EQ(platform::crc32_update(0, "123456789", 9), 0xCBF43926u);
}

TEST(StackWalk, CurrentStackNamesItsCallers) {
  std::vector<std::string> names;
  velor_named_caller(names);
  bool found = false;
  // Matches only the start of the name, as the full spelling of the vector argument depends on the
  // standard library.
  for (const std::string& n : names) found = found || n.find("velor_named_caller(std::") == 0;
  EXPECT_TRUE(found) << ::testing::PrintToString(names);
}

TEST(StackWalk, ModulesIncludeTheExecutableFirst) {
  char exe[1024];
  ASSERT_TRUE(platform::executable_path(exe, sizeof exe));
  char path[1024];
  uintptr_t base = 0;
  // The address of a function in this program must lead to the program's own file.
  ASSERT_TRUE(platform::module_for_address(reinterpret_cast<uintptr_t>(&velor_named_caller), path,
                                           sizeof path, &base));
  EXPECT_STREQ(path, exe);
  EXPECT_NE(base, 0u);
  // Address 16 belongs to no module: the call fails and empties the path left by the call before.
  EXPECT_FALSE(platform::module_for_address(16, path, sizeof path, &base));
  EXPECT_STREQ(path, "");
  std::vector<std::string> modules;
  // The callback is a plain function pointer and cannot capture, so the vector travels through the
  // user pointer.
  platform::for_each_module(
      [](const platform::module_entry& m, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(m.path); },
      &modules);
  ASSERT_FALSE(modules.empty());
  EXPECT_EQ(modules[0], exe);
}

TEST(StackWalk, DemanglesWithoutChangingPlainNames) {
  struct row {
    const char* in;
    const char* out;
  } rows[] = {
      {"_ZN5zorvi15CCatchException7InstallEiPKcPFvS2_iE",
       "zorvi::CCatchException::Install(int, char const*, void (*)(char const*, int))"},
      {"_ZNSt6vectorIiSaIiEE9push_backERKi", "std::vector<int, std::allocator<int> >::push_back(int const&)"},
      {"main", "main"},
      {"_Zbroken", "_Zbroken"},
  };
  for (const row& r : rows) {
    char out[256];
    platform::demangle(r.in, out, sizeof out);
    EXPECT_STREQ(out, r.out);
  }
}

// Reads back the tagged streams of a dump.
std::vector<std::pair<uint32_t, std::string>> dump_streams(const std::string& bytes) {
  std::vector<std::pair<uint32_t, std::string>> streams;
  // Streams start after the 8-byte signature. Each has a 16-byte header, with the type in the
  // first 4 bytes and the length in the last 8, then its data without padding. A first stream of
  // 20 bytes has its header at 8 and its data at 24, and the next header is at 44.
  size_t at = 8;
  while (at + 16 <= bytes.size()) {
    uint32_t type;
    uint64_t length;
    std::memcpy(&type, bytes.data() + at, 4);
    std::memcpy(&length, bytes.data() + at + 8, 8);
    at += 16;
    // A stream cut off by the end of the file stops the reading; the complete ones before it are
    // returned.
    if (at + length > bytes.size()) break;
    streams.emplace_back(type, bytes.substr(at, length));
    at += length;
  }
  return streams;
}

TEST(Minidump, HoldsRecordRegistersStackFramesModulesAndMaps) {
  const wav_test::temp_folder tmp;
  const std::string path = tmp.file("dump");
  int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0600);
  ucontext_t context;
  // Captures the registers of this running test, so the dump describes a real, readable stack.
  getcontext(&context);
  platform::exception_record record;
  record.code = platform::exception_access_violation;
  record.param_count = 2;
  platform::exception_info info{&record, &context};
  platform::fd_sink sink(fd);
  ASSERT_TRUE(platform::write_minidump(sink, info, 0));
  close(fd);

  FILE* f = fopen(path.c_str(), "rb");
  std::string bytes;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  fclose(f);
  ASSERT_EQ(bytes.substr(0, 8), "VLRDUMP1");
  std::map<uint32_t, std::string> first;
  std::string maps;
  for (auto& [type, data] : dump_streams(bytes)) {
    // emplace keeps the first stream of a type and ignores later ones. Type 7 may come in several
    // pieces, which are joined so that a search also finds text split between two of them.
    first.emplace(type, data);
    if (type == 7) maps += data;
  }
  for (uint32_t type = 1; type <= 7; ++type) EXPECT_TRUE(first.count(type)) << "stream " << type;
  uint32_t code;
  // The record stream starts with the 32-bit exception code.
  std::memcpy(&code, first[2].data(), 4);
  EXPECT_EQ(code, platform::exception_access_violation);
  EXPECT_GT(first[4].size(), 8u + 1024u);
  EXPECT_GE(first[5].size(), 8u);
  EXPECT_NE(maps.find("[stack]"), std::string::npos);
}

}  // namespace
