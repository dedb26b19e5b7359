#pragma once
// Owners of one open registry key with typed value accessors: RegEdit opens
// with full access (or creates the key), ReadRegEdit opens for reading only.
// A key that cannot be opened leaves the owner empty, and every operation on
// it then fails (false, 0, empty text, an error code).
#include "platform/registry/registry.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class RegEdit {
 public:
  RegEdit() = default;
  RegEdit(platform::reg_key root, const std::wstring& subkey);
  // With create set the key is made when missing (write access only).
  RegEdit(platform::reg_key root, const std::wstring& subkey, bool create);
  virtual ~RegEdit();
  RegEdit(const RegEdit&) = delete;
  RegEdit& operator=(const RegEdit&) = delete;

  bool IsOpen() const { return key_ != 0; }
  platform::reg_key Handle() const { return key_; }
  platform::reg_key Root() const { return root_; }
  const std::wstring& Subkey() const { return subkey_; }

  // True only for a reg_dword value.
  bool QueryDword(const std::wstring& name, uint32_t& out);
  // The stored number whatever its type; 0 when it cannot be read.
  uint32_t GetDword(const std::wstring& name);
  bool SetDword(const std::wstring& name, uint32_t value);

  // True only for a reg_sz value shorter than 1000 bytes; the text runs to
  // its first null. An empty name is the key's default value.
  bool QueryString(const std::wstring& name, std::wstring& out);
  // The same read; empty when missing, too long or not reg_sz.
  std::wstring GetString(const std::wstring& name);
  // Writes reg_sz of two bytes per UTF-16 unit, no terminator.
  bool SetString(const std::wstring& name, const std::wstring& value);

  long DeleteValue(const std::wstring& name);
  // Deletes a subkey that has no subkeys of its own.
  long DeleteKey(const std::wstring& subkey);

  // (DisplayName, DisplayVersion) of each subkey that has both as reg_sz.
  // Returns the number of subkeys visited, or the failure of asking for it.
  uint32_t ListUninstallEntries(std::vector<std::pair<std::wstring, std::wstring>>& out);

  // Deletes path and everything below it; false when the key is missing or a
  // part cannot be deleted. An empty path and paths over 259 units are refused.
  static bool DeleteTree(platform::reg_key root, const std::wstring& path);

 protected:
  struct Access {
    uint32_t rights;
  };
  RegEdit(platform::reg_key root, const std::wstring& subkey, Access access);

  platform::reg_key key_ = 0;
  platform::reg_key root_ = 0;
  std::wstring subkey_;
};

class ReadRegEdit : public RegEdit {
 public:
  ReadRegEdit(platform::reg_key root, const std::wstring& subkey);
};
