#pragma once
// The program's command line, read by the argument rules. Pure: the entry
// gives the arguments and a test for "names something existing".
//
// Options are whole arguments: "-install" and "-uninstall" in any letter
// case, "-min" exactly. "FileRelation=<list>" may stand anywhere in an
// argument (the installer's form). An argument that names an existing file
// or folder is a path and never an option, so "my-installer.mp4" plays.
#include <functional>
#include <string>
#include <vector>

struct start_arguments {
  bool start_hidden = false;  // "-min"
  bool install = false;       // "-install": send the install report, end
  bool uninstall = false;     // "-uninstall": undo associations and autostart, report, end
  // The lists of the "FileRelation=" arguments (each up to its ';'), in order.
  std::vector<std::string> file_relations;
  std::string file_to_open;   // the last existing path, made absolute

  bool end_at_once() const { return install || uninstall; }
};

// `arguments` without the program name; `exists` tells whether an argument
// names a file or folder; `absolute` makes such an argument absolute.
start_arguments read_start_arguments(const std::vector<std::string>& arguments,
                                     const std::function<bool(const std::string&)>& exists,
                                     const std::function<std::string(const std::string&)>& absolute);
