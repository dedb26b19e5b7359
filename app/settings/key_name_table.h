#pragma once
// The display names of the keys a hot key can use: 94 virtual-key codes, each
// with exactly one name and each name with exactly one code, searched both
// ways. Built once, never changed.
#include <QString>

#include <string>

class KeyNameTable {
 public:
  static constexpr int kNotFound = -1;
  static constexpr int kSize = 94;

  // Empty for a code without a name.
  static QString NameOf(int code);
  // kNotFound for a text that names no key.
  static int CodeOf(const QString& name);
};

// The text shown for a stored hot-key string: "18+65" shows as "Alt+A".
// Empty when the first key has no name; later keys without one are skipped.
QString HotKeyDisplayText(const std::string& hot_key);
// The stored string for a shown text: "Shift+Ctrl+F5" is "16+17+116". Empty
// when the first piece names no key; later pieces that name none are skipped.
std::string HotKeyFromText(const QString& text);
