/*
 * Turns virtual-key codes into display names and back, and on that converts whole hot-key strings
 * between the stored form (codes joined by "+") and the shown one. One container holds the code
 * and name pairs with a unique index for each side, so both searches read the same rows. The two
 * string functions go piece by piece: the first piece must resolve or the result is empty, and
 * later ones that do not are dropped.
 */
#include "app/settings/key_name_table.h"

#include "app/settings/hot_key_piece.h"
#include "app/settings/setting_cfg.h"

#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>

#include <string>
#include <vector>

namespace {

struct key_name {
  int code;
  QString name;
};

struct by_code {};
struct by_name {};

using key_names = boost::multi_index_container<
    key_name, boost::multi_index::indexed_by<
                  boost::multi_index::ordered_unique<boost::multi_index::tag<by_code>,
                                                     boost::multi_index::member<key_name, int, &key_name::code>>,
                  boost::multi_index::ordered_unique<boost::multi_index::tag<by_name>,
                                                     boost::multi_index::member<key_name, QString, &key_name::name>>>>;

// insert refuses a row whose code or name is already there and add ignores the answer, so a
// clashing new row would vanish silently. The loops count up from the first code of a run: F5 is i
// = 4, code 116, and keypad 3 is 96 + 3 = 99.
key_names make_table() {
  key_names t;
  auto add = [&t](int code, const QString& name) { t.insert({code, name}); };
  const std::pair<int, const char*> named[] = {
      {8, "Backspace"}, {9, "Tab"},     {13, "Enter"},  {16, "Shift"},  {17, "Ctrl"},   {18, "Alt"},
      {20, "CapsLock"}, {27, "Esc"},    {32, "Space"},  {33, "PgUp"},   {34, "PgDn"},   {35, "End"},
      {36, "Home"},     {37, "←"},      {38, "↑"},      {39, "→"},      {40, "↓"},      {45, "Insert"},
      {46, "Delete"},   {106, "*(Numeric keypad)"},     {107, "+(Numeric keypad)"},     {108, "Enter(Numeric keypad)"},
      {109, "-(Numeric keypad)"},   {110, ".(Numeric keypad)"},   {111, "/(Numeric keypad)"},
      {186, ";"},       {187, "="},     {188, ","},     {189, "-"},     {190, "."},     {191, "/"},
      {192, "`"},       {219, "["},     {220, "\\"},    {221, "]"},     {222, "'"},
  };
  for (const auto& [code, name] : named) add(code, QString::fromUtf8(name));
  for (int i = 0; i < 10; ++i) add(48 + i, QString::number(i));
  for (int i = 0; i < 26; ++i) add(65 + i, QString(QChar('A' + i)));
  for (int i = 0; i < 10; ++i) add(96 + i, QString::number(i) + "(Numeric keypad)");
  for (int i = 0; i < 12; ++i) add(112 + i, "F" + QString::number(i + 1));
  return t;
}

const key_names& table() {
  static const key_names t = make_table();
  return t;
}

}  // namespace

QString KeyNameTable::NameOf(int code) {
  const auto& codes = table().get<by_code>();
  const auto it = codes.find(code);
  return it == codes.end() ? QString() : it->name;
}

// The match is exact, letter case included: "Ctrl" gives 17, "ctrl" gives kNotFound.
int KeyNameTable::CodeOf(const QString& name) {
  const auto& names = table().get<by_name>();
  const auto it = names.find(name);
  return it == names.end() ? kNotFound : it->code;
}

// pieces[0] is there even for an empty string, because SplitHotKey returns at least one piece. A
// piece that is no number becomes 0, which has no name: "18+x+65" shows as "Alt+A".
QString HotKeyDisplayText(const std::string& hot_key) {
  std::vector<std::string> pieces;
  CVLSettingCfg::SplitHotKey(hot_key, "+", pieces);
  QString text = KeyNameTable::NameOf(velor::HotKeyPieceNumber(pieces[0]));
  if (text.isEmpty()) return text;
  for (size_t i = 1; i < pieces.size(); ++i) {
    const QString name = KeyNameTable::NameOf(velor::HotKeyPieceNumber(pieces[i]));
    if (!name.isEmpty()) text += "+" + name;
  }
  return text;
}

std::string HotKeyFromText(const QString& text) {
  const QStringList pieces = text.split('+');  // empty pieces kept
  // An empty text still splits into one empty piece, so pieces[0] exists; it names no key.
  const int first = KeyNameTable::CodeOf(pieces[0]);
  if (first == KeyNameTable::kNotFound) return std::string();
  std::string stored = std::to_string(first);
  for (int i = 1; i < pieces.size(); ++i) {
    const int code = KeyNameTable::CodeOf(pieces[i]);
    if (code != KeyNameTable::kNotFound) stored += "+" + std::to_string(code);
  }
  return stored;
}
