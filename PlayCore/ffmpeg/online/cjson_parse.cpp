// Reading JSON text into items, and minifying it.
#include "PlayCore/ffmpeg/online/cjson.h"
#include "PlayCore/ffmpeg/online/cjson_alloc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

using namespace zorvi::cjson_detail;

namespace {

// Points into the caller's text, so it can be read only while that text exists. It stays null when
// a parse fails for lack of memory.
thread_local const char* error_position = nullptr;

// Null passes straight through, which lets the parser wrap this around a call that may have
// failed. The unsigned cast keeps UTF-8 bytes from 0x80 up from counting as blanks where char is
// signed.
const char* skip_blanks(const char* in) {
  while (in && *in && static_cast<unsigned char>(*in) <= 32) ++in;
  return in;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Four hexadecimal digits, or 0 when one is missing or not a digit.
unsigned parse_hex4(const char* in) {
  unsigned value = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = in[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = 10 + c - 'a';
    } else if (c >= 'A' && c <= 'F') {
      digit = 10 + c - 'A';
    } else {
      return 0;
    }
    value = value << 4 | digit;
  }
  return value;
}

// Steps over up to n characters, never past the terminator.
const char* advance(const char* in, int n) {
  while (n-- > 0 && *in) ++in;
  return in;
}

// The lead byte tells the length and each later byte carries six bits: 0x20AC becomes E2 82 AC.
// The caller has already joined or dropped surrogate halves.
void append_utf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Recursive descent: each method takes the position of its value and returns the position just
// after it, or null on failure. Null travels up unchanged, so the position recorded by the
// innermost fail survives.
class parser {
 public:
  const char* value(cJSON* item, const char* in, int depth);

 private:
  static const char* fail(const char* at) {
    error_position = at;
    return nullptr;
  }
  const char* number(cJSON* item, const char* in);
  const char* string(cJSON* item, const char* in);
  const char* array(cJSON* item, const char* in, int depth);
  const char* object(cJSON* item, const char* in, int depth);
  // A \u escape at in (pointing at the 'u'): its UTF-8 into out. Returns the
  // last character consumed.
  const char* unicode_escape(const char* in, std::string& out);
};

const char* parser::value(cJSON* item, const char* in, int depth) {
  if (!in) return nullptr;
  if (!std::strncmp(in, "null", 4)) {
    item->type = cJSON_NULL;
    return in + 4;
  }
  if (!std::strncmp(in, "false", 5)) {
    item->type = cJSON_False;
    return in + 5;
  }
  if (!std::strncmp(in, "true", 4)) {
    item->type = cJSON_True;
    item->valueint = 1;
    return in + 4;
  }
  // The first character alone decides the kind of value from here on. Only arrays and objects
  // raise the depth, so the outermost one has depth 1.
  if (*in == '"') return string(item, in);
  if (*in == '-' || is_digit(*in)) return number(item, in);
  if (*in == '[') return array(item, in, depth + 1);
  if (*in == '{') return object(item, in, depth + 1);
  return fail(in);
}

// All digits form one integer; the value is that integer times ten to the
// exponent less the number of fraction digits. The counts are held within
// +-exponent_cap, so a very long exponent gives 0 or infinity instead of
// overflowing.
const char* parser::number(cJSON* item, const char* in) {
  constexpr int64_t exponent_cap = 1000000;
  double digits = 0.0;
  int64_t fraction_digits = 0;
  int64_t exponent = 0;
  const double sign = *in == '-' ? -1.0 : 1.0;
  if (*in == '-') ++in;
  if (*in == '0') ++in;
  if (*in >= '1' && *in <= '9') {
    while (is_digit(*in)) digits = digits * 10.0 + (*in++ - '0');
  }
  if (*in == '.' && is_digit(in[1])) {
    ++in;
    while (is_digit(*in)) {
      digits = digits * 10.0 + (*in++ - '0');
      fraction_digits = std::min(fraction_digits + 1, exponent_cap);
    }
  }
  if (*in == 'e' || *in == 'E') {
    ++in;
    const bool negative = *in == '-';
    if (*in == '+' || *in == '-') ++in;
    while (is_digit(*in)) exponent = std::min(exponent * 10 + (*in++ - '0'), exponent_cap);
    if (negative) exponent = -exponent;
  }
  // For "12.5e2" digits is 125, fraction_digits 1 and exponent 2, so the result is 125 times ten
  // to the 1, or 1250.
  const double value = sign * digits * std::pow(10.0, static_cast<double>(exponent - fraction_digits));
  item->valuedouble = value;
  // Taken from the double, so plain whole numbers are exact up to 2^53.
  item->valueint = truncate_to_int64(value);
  item->type = cJSON_Number;
  return in;
}

const char* parser::unicode_escape(const char* in, std::string& out) {
  unsigned code = parse_hex4(in + 1);
  const char* last = advance(in, 4);
  // A zero character would end the C string early, so it is not stored.
  if ((code >= 0xDC00 && code <= 0xDFFF) || code == 0) return last;  // lone low half or zero: dropped
  if (code >= 0xD800 && code <= 0xDBFF) {
    if (last[0] == '\0' || last[1] != '\\' || last[2] != 'u') return last;  // no second half: dropped
    const unsigned low = parse_hex4(last + 3);
    last = advance(last, 6);
    if (low < 0xDC00 || low > 0xDFFF) return last;  // broken pair: dropped
    // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
    code = 0x10000 + ((code & 0x3FF) << 10 | (low & 0x3FF));
  }
  append_utf8(out, code);
  return last;
}

// An unterminated string ends at the end of the text, as it always has.
const char* parser::string(cJSON* item, const char* in) {
  if (*in != '"') return fail(in);
  std::string text;
  const char* p = in + 1;
  while (*p && *p != '"') {
    if (*p != '\\') {
      text += *p++;
      continue;
    }
    ++p;
    switch (*p) {
      // This continues the while loop, which then stops at the terminator.
      case '\0': continue;  // a backslash at the very end
      case 'b': text += '\b'; break;
      case 'f': text += '\f'; break;
      case 'n': text += '\n'; break;
      case 'r': text += '\r'; break;
      case 't': text += '\t'; break;
      // The escape leaves p on its last character, like the one-letter cases, so the shared step
      // below moves past it. That step checks for the terminator because a cut-off escape can end
      // there.
      case 'u': p = unicode_escape(p, text); break;
      // Quotes, backslashes and slashes stand for themselves, as does any other letter without a
      // case.
      default: text += *p; break;
    }
    if (*p) ++p;
  }
  if (*p == '"') ++p;
  // Copied through the hook because cJSON_Delete later frees the item's text.
  item->valuestring = copy_text(text);
  if (!item->valuestring) return nullptr;
  item->type = cJSON_String;
  return p;
}

const char* parser::array(cJSON* item, const char* in, int depth) {
  if (*in != '[') return fail(in);
  // Bounds the recursion, and with it the stack that a deeply nested text can use.
  if (depth > cjson_max_depth) return fail(in);
  item->type = cJSON_Array;
  in = skip_blanks(in + 1);
  if (*in == ']') return in + 1;
  cJSON* child = new_item();
  // Linked to its parent before its value is parsed, as are the later elements, so that deleting
  // the root after a failure reaches them all.
  if (!(item->child = child)) return nullptr;
  in = skip_blanks(value(child, skip_blanks(in), depth));
  while (in && *in == ',') {
    cJSON* next = new_item();
    if (!next) return nullptr;
    child->next = next;
    next->prev = child;
    child = next;
    in = skip_blanks(value(child, skip_blanks(in + 1), depth));
  }
  if (!in) return nullptr;
  // A comma always demands another value, so "[1,]" has already failed at the ']' inside value().
  return *in == ']' ? in + 1 : fail(in);
}

const char* parser::object(cJSON* item, const char* in, int depth) {
  if (*in != '{') return fail(in);
  if (depth > cjson_max_depth) return fail(in);
  item->type = cJSON_Object;
  in = skip_blanks(in + 1);
  if (*in == '}') return in + 1;
  cJSON* child = nullptr;
  bool first = true;
  while (first || *in == ',') {
    cJSON* member = new_item();
    if (!member) return nullptr;
    if (first) {
      item->child = member;
    } else {
      child->next = member;
      member->prev = child;
      // Steps over the comma; the first member has none before it.
      ++in;
    }
    child = member;
    first = false;
    in = skip_blanks(string(child, skip_blanks(in)));
    if (!in) return nullptr;
    // string() stores the key as a value, so its ownership moves to the key field. Clearing
    // valuestring keeps the text from having two owners, and value() then overwrites the type.
    child->string = child->valuestring;
    child->valuestring = nullptr;
    if (*in != ':') return fail(in);
    in = skip_blanks(value(child, skip_blanks(in + 1), depth));
    if (!in) return nullptr;
  }
  return *in == '}' ? in + 1 : fail(in);
}

}  // namespace

const char* cJSON_GetErrorPtr() { return error_position; }

cJSON* cJSON_Parse(const char* text) {
  error_position = nullptr;
  if (!text) return nullptr;
  cJSON* root = new_item();
  if (!root) return nullptr;
  bool parsed = false;
  try {
    parsed = parser().value(root, skip_blanks(text), 0) != nullptr;
  } catch (const std::bad_alloc&) {
  }
  // Covers syntax errors and running out of memory alike: the partly built tree is freed from the
  // root.
  if (!parsed) {
    cJSON_Delete(root);
    return nullptr;
  }
  return root;
}

void cJSON_Minify(char* json) {
  if (!json) return;
  // The write position never passes the read position, which makes working in place possible.
  char* into = json;
  while (*json) {
    const char c = *json;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++json;
    } else if (c == '/' && json[1] == '/') {
      while (*json && *json != '\n') ++json;
    } else if (c == '/' && json[1] == '*') {
      json += 2;
      while (*json && !(json[0] == '*' && json[1] == '/')) ++json;
      if (*json) json += 2;
    } else if (c == '"') {
      *into++ = *json++;
      while (*json && *json != '"') {
        // Copies the backslash here and the escaped character below, so an escaped quote does not
        // end the string. The json[1] test keeps a final backslash from carrying the copy past the
        // terminator.
        if (*json == '\\' && json[1]) *into++ = *json++;
        *into++ = *json++;
      }
      if (*json) *into++ = *json++;
    } else {
      *into++ = *json++;
    }
  }
  *into = '\0';
}
