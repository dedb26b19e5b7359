#pragma once
// The recursive media-file search behind adding a folder to the play list, and
// the folder tests around it (FindFirstFileW, GetFileAttributesW,
// CreateDirectoryW). Paths are wide texts joined with '/'.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// The patterns of the media files the player opens: the add-file dialogs'
// filter and the folder add's search list.
extern const wchar_t media_file_patterns[];

// Whether the extension (dot included, e.g. ".mp4") occurs in the pattern list
// at a place where ';' or the end of the list follows, without regard to
// letter case.
bool extension_in_filter(const std::wstring& extension, const std::wstring& filter);

// Appends to `out` every entry of `folder` whose name does not begin with '.'
// and whose extension (from the last '.' of its name) is in `filter`. With
// `recurse`, subfolders are searched the same way, depth first, where they are
// listed, instead of being matched; symbolic links to folders are never
// followed. Entries are listed in name order. Unreadable subfolders are
// skipped; a name that is not UTF-8 is kept, its stray bytes escaped as the
// wide form does (commons/text_convert.h). `stop`, when given and set, ends
// the search early. False only when `folder` itself cannot be listed.
bool scan_folder(const std::wstring& folder, const std::wstring& filter, bool recurse,
                 std::vector<std::wstring>& out, const std::atomic<bool>* stop = nullptr);

// The path names an existing directory (a link to one counts).
bool is_directory(const std::wstring& path);

// A null path or an existing directory: true. Otherwise creates the directory,
// one level only (the parent must exist), and reports whether it is one now.
// `attributes` (FILE_ATTRIBUTE_*) have no meaning for a Linux folder.
bool ensure_directory(const wchar_t* path, uint32_t attributes);

// The part of the path up to and including its last '/' or '\' names something
// that exists (a cut at the last '/' counts too, as '\' may belong to a name);
// false without a separator.
bool folder_of_path_exists(const std::wstring& path);
