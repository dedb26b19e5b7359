#pragma once
// The program's command line, read by the argument rules, the one reading of
// it for a first start and for a command line a later start hands over. Pure:
// the callers give the arguments and a test for "names something existing".
//
// Options are whole arguments: "-install" and "-uninstall" in any letter
// case, "-min" and "/autorun" exactly. "FileRelation=<list>" may stand
// anywhere in an argument (the installer's form). An argument that names an
// existing file or folder is a path and never an option, so
// "my-installer.mp4" plays; the last such path is the one opened.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct start_arguments {
  bool start_hidden = false;  // "-min"
  bool install = false;       // "-install": send the install report, end
  bool uninstall = false;     // "-uninstall": undo associations and autostart, report, end
  // The lists of the "FileRelation=" arguments (each up to its ';'), in order.
  std::vector<std::string> file_relations;
  std::string file_to_open;   // the last existing path, made absolute and clean
  // The arguments that are neither options nor existing paths, in order.
  std::vector<std::string> not_found;

  bool end_at_once() const { return install || uninstall; }
  // Some argument asks for something to be opened, whether it exists or not.
  bool names_something() const { return !file_to_open.empty() || !not_found.empty(); }
};

// `arguments` without the program name; `exists` tells whether an argument
// names a file or folder; `absolute` makes such an argument absolute.
start_arguments read_start_arguments(const std::vector<std::string>& arguments,
                                     const std::function<bool(const std::string&)>& exists,
                                     const std::function<std::string(const std::string&)>& absolute);

// A path made absolute against `folder` when it is relative, then cleaned as
// QDir::cleanPath cleans it: no "." or ".." parts, no doubled or trailing '/'
// ("../m/sub/x.mp4" in "/home/u/a" is "/home/u/m/sub/x.mp4"). Bytes.
std::string clean_start_path(const std::string& path, const std::string& folder);

// A command line handed over (the bytes of its UTF-16 text, whole units
// only; services/command_line_text.h) read by the same rules, its first
// argument being the program. Its sender made every existing path absolute:
// a relative one names nothing here, whatever this process's folder holds.
// Bytes of a name that are not UTF-8 travel as lone surrogates and come back.
start_arguments read_handed_over_arguments(const void* bytes, uint32_t size,
                                           const std::function<bool(const std::string&)>& exists);

// How a later start ends after handing its command line over: the exit code
// and, for 1, the reason for standard error.
struct hand_over_verdict {
  int exit_code = 0;
  std::string reason;
};
// `answer` is the running window's (services/single_instance.h), 0 for none.
hand_over_verdict judge_hand_over(const start_arguments& args, uint8_t answer);
