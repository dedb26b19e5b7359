/*
 * Carries the accelerator's settings between the registry and an accelerator_info: both functions
 * open the same per-user key and convert version and peer id from or to text, while the two
 * numbers pass as DWORDs.
 */
#include "services/accelerator_info.h"

#include "common/accelerator_version.h"
#include "commons/hex_coding.h"
#include "commons/text_convert.h"
#include "services/reg_edit.h"

namespace {
const wchar_t accelerator_key[] = L"Software\\Velor\\eZoAcc";
}

int read_accelerator_info(accelerator_info& info) {
  RegEdit key(platform::reg_current_user, accelerator_key);
  if (!key.IsOpen()) return -1;
  std::wstring text;
  if (key.QueryString(L"version", text))
    varnel::parse_accelerator_version(info.version, qel::utils::wstring_to_utf8(text).c_str());
  key.QueryDword(L"install", info.install);
  key.QueryDword(L"upgrade", info.upgrade);
  if (key.QueryString(L"peer_id", text)) {
    // Decoded into a local first, so that text which does not yield a full id leaves info.id as it
    // was.
    varnel::peer_id id;
    if (qel::utils::hex_decode(qel::utils::wstring_to_utf8(text), id.bytes, varnel::peer_id::size) ==
        static_cast<int>(varnel::peer_id::size))
      info.id = id;
  }
  return 0;
}

int write_accelerator_info(const accelerator_info& info) {
  RegEdit key(platform::reg_current_user, accelerator_key, true);
  if (!key.IsOpen()) return -1;
  const std::string id = qel::utils::hex_encode(info.id.bytes, varnel::peer_id::size);
  const std::string version = varnel::ipv4_to_string(info.version);
  // The chain stops at the first failure: values before it are already stored, those after it keep
  // their former state.
  const bool written = key.SetString(L"peer_id", qel::utils::utf8_to_wstring(id)) &&
                       key.SetString(L"version", qel::utils::utf8_to_wstring(version)) &&
                       key.SetDword(L"install", info.install) &&
                       key.SetDword(L"upgrade", info.upgrade);
  return written ? 0 : -1;
}
