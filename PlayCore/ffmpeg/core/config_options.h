#pragma once
// The engine option list: the long-option table over zorvi::config and the
// parse loop the play thread runs over an argument vector.
#include "PlayCore/ffmpeg/core/config.h"
#include "commons/getopt.h"

#include <string>
#include <vector>

namespace zorvi {

// Short options of the engine option list.
constexpr const char* engine_short_options = "hf:";

// The 50 rows and the all-zero terminator; flag rows write 1 into c.
std::vector<qel::common::option> make_option_table(config& c);

// Parses argv (argv[0] is the program name) into c from the first element on.
// Locations ("-f"/"--file" arguments, then the operands after the options)
// are appended to `locations` unchanged; after "--" every element is a
// location. Returns '?' when an option was unknown or lacked its argument
// (the parser reports it and parsing goes on), else 'h' when help was asked
// for (parsing stops there), else 0.
int parse_engine_options(config& c, int argc, char** argv, std::vector<std::string>& locations);

}  // namespace zorvi
