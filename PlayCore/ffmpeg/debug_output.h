#pragma once
// The engine's debug message channel (the toolkit's debug messages on the
// original platform): one text per call with its source file, line and
// function. It is separate from the engine log; by default it goes to stderr.
#include <functional>
#include <string>

namespace zorvi {

struct debug_message {
  const char* file;
  int line;
  const char* function;
  std::string text;
};

// printf-style formatting into the channel.
void debug_output(const char* file, int line, const char* function, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Replaces where messages go (tests capture them); an empty handler restores
// stderr. Returns the previous handler.
using debug_handler = std::function<void(const debug_message&)>;
debug_handler set_debug_handler(debug_handler handler);

}  // namespace zorvi

#define ZORVI_DEBUG(...) ::zorvi::debug_output(__FILE__, __LINE__, __func__, __VA_ARGS__)
