#pragma once
// The play-error page's texts: the key made from a play's error code and the
// message shown for it.
#include <QString>

namespace velor {

// Codes whose top byte is 0xFF: the low 16 bits in decimal, followed by "-"
// and bits 16..23 in decimal unless those are 0xFF (-62635 gives "2901").
// Any other code: "2905-" and the code as "0x%08x".
QString PlayErrorKey(int code);

// The message for a key (empty for a key it does not know).
QString PlayErrorMessage(const QString& key);

// The error page's label text: the message, a line break, "错误代码:" and the key.
QString PlayErrorText(int code);

}  // namespace velor
