/*
 * Turns a crash into a text report and a minidump, each in a zip file. Install prepares buffers
 * and texts, then sets the process's filter; from there a crash goes through
 * unhandled_exception_filter to HandleException, which fills one text buffer with the call stack,
 * the feedback text and the recorded trace lines, and has it written out. Uncaught C++ exceptions
 * are logged but get no files. Trace collects lines before the crash, and two atomic flags settle
 * whether the crash path may read them.
 */
#include "services/catch_exception.h"

#include "commons/files.h"
#include "commons/service_config.h"
#include "commons/paths.h"
#include "commons/singleton.h"
#include "platform/crash/crash_clock.h"
#include "platform/crash/minidump_writer.h"
#include "platform/crash/stack_walk.h"
#include "platform/crash/stored_zip.h"
#include "platform/files/regular_file.h"
#include "services/crash_log.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace zorvi {
namespace {

// The filter that Install replaced; null until Install and after Uninstall.
std::atomic<platform::top_level_filter> replaced_filter{nullptr};

// The maker's site in the crash text's header; a configuration value.

struct code_name {
  uint32_t code;
  const char* name;
};

// Searched from top to bottom by exception_code_name; a code that is not listed appears in the
// crash text without a name.
constexpr code_name code_names[] = {
    {0x80000001, "GUARD_PAGE"},
    {0x80000002, "DATATYPE_MISALIGNMENT"},
    {0x80000003, "BREAKPOINT"},
    {0x80000004, "SINGLE_STEP"},
    {0xC0000005, "ACCESS_VIOLATION"},
    {0xC0000006, "IN_PAGE_ERROR"},
    {0xC0000008, "INVALID_HANDLE"},
    {0xC000001D, "ILLEGAL_INSTRUCTION"},
    {0xC0000025, "NONCONTINUABLE_EXCEPTION"},
    {0xC0000026, "INVALID_DISPOSITION"},
    {0xC000008C, "ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008D, "FLT_DENORMAL_OPERAND"},
    {0xC000008E, "FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, "FLT_INEXACT_RESULT"},
    {0xC0000090, "FLT_INVALID_OPERATION"},
    {0xC0000091, "FLT_OVERFLOW"},
    {0xC0000092, "FLT_STACK_CHECK"},
    {0xC0000093, "FLT_UNDERFLOW"},
    {0xC0000094, "INT_DIVIDE_BY_ZERO"},
    {0xC0000095, "INT_OVERFLOW"},
    {0xC0000096, "PRIV_INSTRUCTION"},
    {0xC00000FD, "STACK_OVERFLOW"},
};

// The kernel's thread id, not a pthread_t; in the main thread it equals getpid().
pid_t current_thread() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// One formatted log line of the crash path (one crash at a time uses it).
char crash_line_storage[96 * 1024];

// Lets build fill the static line buffer and logs the result. As the buffer is shared, build must
// not call crash_log itself: the inner line would overwrite the outer one.
template <class Build>
void crash_log(unsigned level, Build build) {
  platform::safe_text line(crash_line_storage, sizeof crash_line_storage);
  build(line);
  crash_log_write(level, line.c_str(), line.size());
}

// Fixed widths with leading zeros keep the names sortable by time: hour 7, minute 5, second 9 end
// the stamp with "T070509".
void add_time_stamp(platform::safe_text& text, const platform::civil_time& t) {
  text.add_udec(t.year, 4, '0').add_udec(t.month, 2, '0').add_udec(t.day, 2, '0').add("T");
  text.add_udec(t.hour, 2, '0').add_udec(t.minute, 2, '0').add_udec(t.second, 2, '0');
}

// Creates `path` anew; -1 when it cannot be made.
int create_file(const char* path) {
  // Readable by the owner only, as crash data may hold private memory. O_TRUNC means that a second
  // crash with the same stamp replaces the first one's file.
  return platform::open_regular_file(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
}

}  // namespace

CCatchException::CCatchException() = default;

CCatchException::~CCatchException() = default;

CCatchException* CCatchException::Instance() { return qel::common::Singleton<CCatchException>::instance(); }

// Collects what needs allocation, the password database, the environment or the configuration
// while the process is still healthy; the crash path then only copies these fixed arrays.
void CCatchException::PrepareTexts() {
  std::string folder = qel::utils::path_join(qel::utils::get_app_data_dir(1, false), "zorvi");
  platform::safe_copy(crash_folder_, sizeof crash_folder_, folder.c_str());
  platform::executable_path(exe_path_, sizeof exe_path_);
  qel::utils::File_Version version;
  platform::safe_text version_text(exe_version_, sizeof exe_version_);
  if (qel::utils::get_file_version(exe_path_, version)) {
    version_text.add_udec(version.major).add(".").add_udec(version.minor).add(".");
    version_text.add_udec(version.build).add(".").add_udec(version.revision);
  } else {
    version_text.add("0.0.0.0");
  }

  // The effective user's account name comes first; USER serves when there is no entry or it does
  // not fit into scratch. If both fail the name stays empty.
  user_name_[0] = '\0';
  struct passwd entry;
  struct passwd* found = nullptr;
  char scratch[1024];
  if (getpwuid_r(geteuid(), &entry, scratch, sizeof scratch, &found) == 0 && found)
    platform::safe_copy(user_name_, sizeof user_name_, found->pw_name);
  else if (const char* user = getenv("USER"))
    platform::safe_copy(user_name_, sizeof user_name_, user);

  // "major.minor.build.platform ( text )" from the kernel's release.
  struct utsname system {};
  uname(&system);
  // strtol moves p past each number, and the loop goes on only over a dot: "4.3.2-x" gives 4, 3,
  // 2, and "4.3-x" gives 4, 3, 0. A release that does not start with a number gives three zeros.
  int parts[3] = {0, 0, 0};
  const char* p = system.release;
  for (int i = 0; i < 3 && *p; ++i) {
    parts[i] = static_cast<int>(strtol(p, const_cast<char**>(&p), 10));
    if (*p == '.') ++p;
    else break;
  }
  platform::safe_text os(os_version_, sizeof os_version_);
  os.add("OS-Version: ").add_dec(parts[0]).add(".").add_dec(parts[1]).add(".").add_dec(parts[2]);
  os.add(".0 ( ").add(system.sysname).add(" ").add(system.release).add(" )\r\n");

  platform::safe_copy(site_url_, sizeof site_url_, qel::utils::service_value("site_url").c_str());
}

int CCatchException::Install(int, const char* product_id, crash_callback callback) {
  product_id_ = product_id ? product_id : "";
  callback_ = callback;
  // Walker and text buffer are made once and kept over Uninstall, so a later Install uses them
  // again without reloading the modules.
  if (!walker_) {
    walker_ = std::make_unique<CQXStackWalker>();
    walker_->LoadModules();
  }
  if (!text_storage_) text_storage_.reset(new char[kTextCapacity]);
  PrepareTexts();
  crash_log_prepare();
  // A crash leaves this flag set; clearing it lets Trace accept lines again.
  crashing_.store(false);
  // Has to come last: from here on a crash can enter HandleException, which relies on everything
  // prepared above.
  replaced_filter.store(platform::set_top_level_filter(unhandled_exception_filter));
  return 0;
}

int CCatchException::Uninstall() {
  // The exchange hands the replaced filter to one caller only, so a repeated Uninstall finds null
  // and changes nothing.
  platform::top_level_filter previous = replaced_filter.exchange(nullptr);
  if (!previous) return 0;
  platform::set_top_level_filter(previous);
  {
    qel::utils::Lock_Guard guard(&lock_);
    // Dropped so that lines of this session do not turn up in a crash text after the next Install.
    trace_lines_.clear();
  }
  log_line(crash_log_error, "uninstall crash filter\n");
  return 0;
}

// size is only checked against the limit; what gets stored is text up to its terminating zero, so
// it must have one. A null text is kept as an empty line.
int CCatchException::Trace(const char* text, int size) {
  platform::safe_text_buffer<128> line;
  // "进入TRACE,线程ID: %d\r\n", stored in GBK.
  line.add("\xBD\xF8\xC8\xEBTRACE,\xCF\xDF\xB3\xCCID: ").add_dec(current_thread()).add("\r\n");
  log_line(crash_log_info, line.c_str());
  if (size > kMaxTraceSize) {
    log_line(crash_log_info, "\xBD\xF8\xC8\xEBTRACE,too long size,discard it\r\n");
    return -1;
  }
  qel::utils::Lock_Guard guard(&lock_);
  // Busy is raised before crashing_ is read, while AppendTraceLines sets crashing_ before it reads
  // busy. With sequentially consistent atomics at least one side sees the other, so the vector is
  // not read there while a line is being added. Swapping either pair would break this.
  trace_busy_.store(true);
  int result = -1;
  if (!crashing_.load()) {
    trace_lines_.emplace_back(text ? text : "");
    result = 0;
  }
  trace_busy_.store(false);
  return result;
}

long CCatchException::HandleException(platform::exception_info* info) {
  crash_log(crash_log_info, [&](platform::safe_text& line) {
    line.add("productid = ").add(product_id_.c_str()).add(" processid = ").add_dec(getpid());
    line.add(" crashed!\r\n");
  });
  if (is_thrown_exception(info)) {
    crash_log_write(crash_log_info, "C++ execetion cached\r\n");
    // No files for a thrown exception; the process ends by SIGABRT.
    return platform::filter_execute_handler;
  }
  // Without a finished Install there is nothing to report with, so the search for a handler goes
  // on.
  if (!walker_ || !text_storage_) return platform::filter_continue_search;

  platform::safe_text text(text_storage_.get(), kTextCapacity);
  walker_->output.clear();
  walker_->ShowCallstack(current_thread(), info ? info->context : nullptr);
  text.add(walker_->output.data(), walker_->output.size());
  crash_log(crash_log_info, [&](platform::safe_text& line) {
    line.add("callstack generated [size = ").add_dec(static_cast<int64_t>(walker_->output.size()));
    line.add("]:\r\n").add(walker_->output.c_str()).add("\r\n");
  });
  // The observer sees the call stack alone; the feedback text is appended to the same buffer
  // afterwards.
  if (callback_) callback_(text.c_str(), static_cast<int>(text.size()));
  BuildFeedbackText(info, text);
  WriteCrashFiles(info, text);
  return platform::filter_execute_handler;
}

// Once set here, crashing_ stays set until the next Install, and Trace returns -1 in the meantime.
void CCatchException::AppendTraceLines(platform::safe_text& text) {
  // Stop new lines first, then read only if no Trace is half-way through.
  crashing_.store(true);
  if (trace_busy_.load()) {
    text.add("(trace lines skipped: being written)\r\n");
    return;
  }
  for (const std::string& line : trace_lines_) text.add(line.c_str()).add("\r\n");
}

// Adds header, memory, module and exception details and the trace lines behind the call stack.
// Without an exception record it adds nothing, so the log file then holds the call stack alone.
void CCatchException::BuildFeedbackText(platform::exception_info* info, platform::safe_text& text) {
  if (!info || !info->record) return;
  const platform::exception_record& record = *info->record;
  // Static, because this runs on the faulting thread, whose stack may be used up, as after
  // STACK_OVERFLOW.
  static char module_path[4096];
  module_name_for_address(record.address, module_path, sizeof module_path);
  crash_log_write(crash_log_info, "write callstack info to mb...\r\n");

  platform::civil_time now = platform::crash_local_time_now();
  // " time：" with the full-width colon, in GBK.
  text.add("\r\n\r\ncrash report generating[V1.0]").add(site_url_).add(" time\xA3\xBA");
  text.add_dec(now.year).add("-").add_dec(now.month).add("-").add_dec(now.day).add("  ");
  text.add_dec(now.hour).add("-").add_dec(now.minute).add("\r\n");
  struct sysinfo memory {};
  sysinfo(&memory);
  // The counts are in units of mem_unit bytes, with zero taken as 1; the shift by 20 turns bytes
  // into MB. 2097152 units of 4096 bytes give 8192 MB.
  uint64_t unit = memory.mem_unit ? memory.mem_unit : 1;
  text.add("memory ").add_udec((memory.totalram * unit) >> 20).add(" MB - avaliable ");
  text.add_udec((memory.freeram * unit) >> 20).add(" MB\r\n");
  // Files here carry no version record.
  text.add("crash EXE: [").add(exe_version_).add("]").add(exe_path_).add("\r\n");
  text.add("crash DLL: [0.0.0.0]").add(module_path).add("\r\n");
  text.add_repeated('-', 70).add("\r\n");

  text.add("[Address*=*").add_hex(record.address).add("] [code*=*").add_hex(record.code, -8).add(",*");
  text.add(exception_code_name(record.code)).add("]\r\nUserName:").add(user_name_).add("\r\n");
  text.add(os_version_);

  crash_log(crash_log_info, [&](platform::safe_text& line) {
    line.add("write trace info to mb[trace lines = ");
    line.add_dec(trace_busy_.load() ? 0 : static_cast<int64_t>(trace_lines_.size())).add("]...\r\n");
  });
  AppendTraceLines(text);
  crash_log_write(crash_log_info, "generate-feedback-info-for-crash, write it to mb...\r\n");
  static const char runtime_line[] = "generate-feedback-info-for-crash\r\n";
  crash_log_append_file(runtime_line, sizeof runtime_line - 1);
}

// One time stamp names both archives and the entries in them, so the pair can be matched. The text
// archive is finished and closed before the dump begins, so trouble while dumping does not cost
// the text.
void CCatchException::WriteCrashFiles(platform::exception_info* info, platform::safe_text& text) {
  platform::make_directories(crash_folder_);
  platform::civil_time now = platform::crash_local_time_now();
  char stamp[32];
  platform::safe_text stamp_text(stamp, sizeof stamp);
  add_time_stamp(stamp_text, now);

  // Room for the longest folder, 4095 characters, plus the 35 of "/crash_minidump-", stamp and
  // ".zip".
  static char log_path[4200];
  static char dump_path[4200];
  char entry_name[64];
  platform::safe_text(log_path, sizeof log_path).add(crash_folder_).add("/crash_log-").add(stamp).add(".zip");
  platform::safe_text(dump_path, sizeof dump_path)
      .add(crash_folder_).add("/crash_minidump-").add(stamp).add(".zip");

  int fd = create_file(log_path);
  if (fd >= 0) {
    // The archive writes through fd, so finish has to run before the descriptor is closed.
    platform::stored_zip zip(fd);
    platform::safe_text(entry_name, sizeof entry_name).add("crash_log-").add(stamp).add(".txt");
    zip.begin_entry(entry_name, now);
    zip.write(text.c_str(), text.size());
    zip.finish();
    ::close(fd);
  }
  crash_log(crash_log_info, [&](platform::safe_text& line) {
    line.add("generate crash file: LOG : ").add(log_path).add("\r\n");
  });

  fd = create_file(dump_path);
  if (fd >= 0 && info) {
    platform::stored_zip zip(fd);
    platform::safe_text(entry_name, sizeof entry_name).add("crash_minidump-").add(stamp).add(".dmp");
    zip.begin_entry(entry_name, now);
    platform::write_minidump(zip, *info, 0);
    zip.finish();
  }
  if (fd >= 0) ::close(fd);
  crash_log(crash_log_info, [&](platform::safe_text& line) {
    line.add("generate crash file: MINIDUMP : ").add(dump_path).add("\r\n");
  });
}

long unhandled_exception_filter(platform::exception_info* info) {
  return CCatchException::Instance()->HandleException(info);
}

// The parameter count is checked before params[0] is read. A record with the thrown code but other
// parameters counts as an ordinary crash and gets files.
bool is_thrown_exception(const platform::exception_info* info) {
  return info && info->record && info->record->code == platform::exception_cxx_thrown &&
         info->record->param_count == 3 && info->record->params[0] == platform::exception_cxx_magic;
}

// Never null, so the result can go straight into the crash text.
const char* exception_code_name(uint32_t code) {
  for (const code_name& entry : code_names)
    if (entry.code == code) return entry.name;
  return "";
}

bool module_name_for_address(uintptr_t address, char* path, size_t capacity) {
  return platform::module_for_address(address, path, capacity, nullptr);
}

// The lambdas look the instance up when called; making the reporter installs nothing.
platform::crash_reporter engine_crash_reporter() {
  platform::crash_reporter reporter;
  reporter.install = [](const char* product_id) { return CCatchException::Instance()->Install(0, product_id, nullptr); };
  reporter.uninstall = [] { return CCatchException::Instance()->Uninstall(); };
  return reporter;
}

}  // namespace zorvi
