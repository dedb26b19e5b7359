/*
 * Copies settings from the registry into the accelerator's status block. fill_from_registry opens
 * a per-user key and then a machine-wide one, and hands each value to a reader that checks its
 * type. A reader reports failure instead of writing to the block, so a missing key, a missing
 * value or one of the wrong type leaves that field as it was. Text is stored through the put_
 * helpers, which are told the field's size in the block.
 */
#include "PlayCore/ffmpeg/net/accelerator_block.h"
#include "PlayCore/ffmpeg/net/accelerator_link.h"

#include "common/accelerator_version.h"
#include "commons/text_convert.h"
#include "platform/registry/registry.h"

#include <vector>

namespace zorvi {
namespace accelerator_block {

namespace {

// An ANSI value longer than this does not fit the reader's buffer.
constexpr size_t ansi_value_limit = 511;

// A string value as UTF-16 units without its terminator; false when missing
// or not a string.
bool read_string(platform::reg_key key, const char* name, std::u16string* out) {
  uint32_t type = 0;
  uint32_t size = 0;
  // The first call passes no buffer and only learns the type and the size in bytes, so that the
  // vector can be made large enough for the second.
  if (platform::reg_query_value(key, name, &type, nullptr, &size) != platform::reg_success) return false;
  if (type != platform::reg_sz) return false;
  std::vector<uint8_t> bytes(size);
  if (size > 0 && platform::reg_query_value(key, name, &type, bytes.data(), &size) != platform::reg_success)
    return false;
  // size counts bytes: 10 bytes give 5 units, and an odd last byte is dropped.
  out->assign(size / 2, u'\0');
  std::memcpy(&(*out)[0], bytes.data(), out->size() * 2);
  // The registry may store a string with or without its terminator, so the text is cut at the
  // first null unit if there is one.
  const size_t end = out->find(u'\0');
  if (end != std::u16string::npos) out->resize(end);
  return true;
}

bool read_ansi(platform::reg_key key, const char* name, std::string* out) {
  std::u16string units;
  if (!read_string(key, name, &units)) return false;
  *out = qel::utils::utf16_to_utf8(units);
  // The limit counts UTF-8 bytes, not UTF-16 units. Text that is too long is still left in *out,
  // so callers must go by the result.
  return out->size() <= ansi_value_limit;
}

bool read_number(platform::reg_key key, const char* name, uint32_t* out) {
  uint32_t type = 0;
  uint32_t size = sizeof *out;
  uint32_t value = 0;
  if (platform::reg_query_value(key, name, &type, reinterpret_cast<uint8_t*>(&value), &size) != platform::reg_success)
    return false;
  // size went in as the room available and comes back as the bytes stored; *out is written only
  // for a full 32-bit number.
  if (type != platform::reg_dword || size != sizeof value) return false;
  *out = value;
  return true;
}

void fill_from_accelerator_key(uint8_t* block, platform::reg_key key) {
  std::u16string units;
  if (read_string(key, "CmcPath", &units)) put_utf16(block, cmc_path, path_bytes, units);
  if (read_string(key, "TmPath", &units)) put_utf16(block, tm_path, tm_path_bytes, units);

  std::string text;
  if (read_ansi(key, "peer_id", &text)) {
    uint8_t id[20];
    const int n = hex_to_bytes(text.c_str(), id);
    if (n > 0) std::memcpy(block + peer_id, id, static_cast<size_t>(n));
  }
  if (read_ansi(key, "version", &text)) {
    // Parsing starts from the version already in the block, and the result is stored only when the
    // parser returns 0.
    uint16_t version[4];
    get_quad(block, acc_version, version);
    if (varnel::parse_accelerator_version(version, text.c_str()) == 0) put_quad(block, acc_version, version);
  }
  const struct {
    const char* name;
    size_t offset, bytes;
  } lists[] = {{"sdl-pac-format", pac_format, pac_format_bytes},
               {"sdl-pac-domain", pac_domain, pac_domain_bytes},
               {"sdl-pac-domain-refuse", pac_domain_refuse, pac_domain_bytes},
               {"sdl-cmc-identifier", cmc_iden, cmc_iden_bytes}};
  for (const auto& l : lists)
    if (read_ansi(key, l.name, &text)) put_list(block, l.offset, l.bytes, text);

  const struct {
    const char* name;
    size_t offset;
  } numbers[] = {{"sdl-start-stub-hint", proxy_start_stub_hint},
                 {"sdl-start-stub-timeval", proxy_try_start_stub_timeval},
                 {"sdl-pac-hint", proxy_pac_hint},
                 {"url-dispatch-type", url_dispatch_type}};
  for (const auto& n : numbers) {
    // This 0 never reaches the block by itself: a failed read skips the put.
    uint32_t value = 0;
    if (read_number(key, n.name, &value)) put<uint32_t>(block, n.offset, value);
  }
}

}  // namespace

void fill_from_registry(uint8_t* block) {
  platform::reg_key key = 0;
  if (platform::reg_open_key(platform::reg_current_user, "Software\\Velor\\eZoAcc", platform::reg_key_read, &key) ==
      platform::reg_success) {
    fill_from_accelerator_key(block, key);
    platform::reg_close_key(key);
  }
  // This key is tried whether or not the first one could be opened.
  if (platform::reg_open_key(platform::reg_local_machine,
                             "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\PeltoVa.exe",
                             platform::reg_key_read, &key) == platform::reg_success) {
    std::u16string units;
    if (read_string(key, "", &units)) put_utf16(block, tavrin_path, path_bytes, units);
    platform::reg_close_key(key);
  }
}

}  // namespace accelerator_block
}  // namespace zorvi
