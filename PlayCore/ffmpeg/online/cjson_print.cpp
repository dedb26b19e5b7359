// Writing items as JSON text, indented with tabs or compact.
#include "PlayCore/ffmpeg/online/cjson.h"
#include "PlayCore/ffmpeg/online/cjson_alloc.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

using namespace zorvi::cjson_detail;

namespace {

// printf's "%f", "%e" and "%.0f", but always with '.', whatever the locale.
void append_double(std::string& out, double d, std::chars_format format, int precision) {
  char text[400];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, d, format, precision);
  out.append(text, r.ptr);
}

// A number that is a 32-bit integer prints as one; other whole numbers below
// 1e60 without a fraction; very small or large ones in exponent form. Not
// being JSON, infinities and NaN print as null.
void print_number(std::string& out, const cJSON* item) {
  const double d = item->valuedouble;
  if (!std::isfinite(d)) {
    out += "null";
  } else if (std::fabs(static_cast<double>(item->valueint) - d) <= DBL_EPSILON && d <= 2147483647.0 &&
             d >= -2147483648.0) {
    out += std::to_string(item->valueint);
  } else if (std::fabs(std::floor(d) - d) <= DBL_EPSILON && std::fabs(d) < 1.0e60) {
    append_double(out, d, std::chars_format::fixed, 0);
  } else if (std::fabs(d) < 1.0e-6 || std::fabs(d) > 1.0e9) {
    append_double(out, d, std::chars_format::scientific, 6);
  } else {
    append_double(out, d, std::chars_format::fixed, 6);
  }
}

void print_string(std::string& out, const char* text) {
  out += '"';
  for (const char* p = text ? text : ""; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 32) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

class printer {
 public:
  explicit printer(bool formatted) : formatted_(formatted) {}
  void value(const cJSON* item, int depth);
  std::string text;

 private:
  void array(const cJSON* item, int depth);
  void object(const cJSON* item, int depth);
  void indent(int depth) { text.append(formatted_ ? depth : 0, '\t'); }
  bool formatted_;
};

void printer::value(const cJSON* item, int depth) {
  switch (item->type & 0xFF) {
    case cJSON_NULL: text += "null"; break;
    case cJSON_False: text += "false"; break;
    case cJSON_True: text += "true"; break;
    case cJSON_Number: print_number(text, item); break;
    case cJSON_String: print_string(text, item->valuestring); break;
    case cJSON_Array: array(item, depth); break;
    case cJSON_Object: object(item, depth + 1); break;
    default: break;
  }
}

// Arrays stay on one line: "[1, 2, 3]" formatted, "[1,2,3]" compact.
void printer::array(const cJSON* item, int depth) {
  text += '[';
  for (const cJSON* c = item->child; c; c = c->next) {
    value(c, depth + 1);
    if (c->next) text += formatted_ ? ", " : ",";
  }
  text += ']';
}

// Formatted objects put each member on its own line, indented by depth tabs,
// with a tab after the colon.
void printer::object(const cJSON* item, int depth) {
  text += '{';
  if (formatted_) text += '\n';
  for (const cJSON* c = item->child; c; c = c->next) {
    indent(depth);
    print_string(text, c->string);
    text += formatted_ ? ":\t" : ":";
    value(c, depth);
    if (c->next) text += ',';
    if (formatted_) text += '\n';
  }
  indent(depth - 1);
  text += '}';
}

char* print(const cJSON* item, bool formatted) {
  if (!item) return nullptr;
  try {
    printer p(formatted);
    p.value(item, 0);
    return copy_text(p.text);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

char* cJSON_Print(const cJSON* item) { return print(item, true); }
char* cJSON_PrintUnformatted(const cJSON* item) { return print(item, false); }
