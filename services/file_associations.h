#pragma once
// The player as the program that opens 35 media file types: per type a ProgID
// "VudedUvizi.<ext>" in the classes root and the local machine's classes, the
// extension's class pointed at it, and the current user's Explorer choice.
// Every change ends with the association-change notification, which makes
// the desktop follow (platform/shell/association_sync.h). Single failed
// writes are skipped, a key that cannot be made ends the work on that type;
// only associate_file_types reports, once, what could not be done.
#include <string>
#include <vector>

struct file_association_row {
  std::wstring extension;    // ".MKV": upper case, with its dot
  std::wstring prog_id;      // "VudedUvizi.mkv"
  std::wstring description;  // "媒体文件(.mkv)"
};

// The 35 rows in order.
const std::vector<file_association_row>& file_association_table();

// The items of a "FileRelation=" list (".avi,.MKV"), split at ',': an empty
// item (a leading comma, two in a row) ends the list there.
std::vector<std::wstring> association_list_items(const std::wstring& list);

// Empty list: every row; else each row whose extension equals an item
// without regard to case (an item listed twice is associated twice). Returns
// what could not be done, in words, when the registry store or the desktop's
// files could not be written (or its mimeapps.list not read): the types are
// then not, or not wholly, associated. Empty when all was done (also for a
// list that names no type of the table: there was nothing to do).
std::string associate_file_types(const std::wstring& list);
void associate_file_type(const std::wstring& extension, const std::wstring& exe, const std::wstring& prog_id,
                         const std::wstring& description);
// The ProgID's keys (open command, menu caption, description, icon) in the
// classes root and in the local machine's classes.
void write_prog_id_keys(const std::wstring& exe, const std::wstring& prog_id, const std::wstring& description);
// The extension's class in both places and the current user's Explorer choice.
void set_extension_prog_id(const std::wstring& extension, const std::wstring& prog_id);

// Undoes every row; with delete_prog_ids also removes the classes-root ProgID
// trees (the local machine's are kept).
void remove_file_associations(bool delete_prog_ids);
// Leaves an extension whose class names another program alone.
void remove_extension_association(const std::wstring& extension, const std::wstring& prog_id, bool delete_prog_id);
