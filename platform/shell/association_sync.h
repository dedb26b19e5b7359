#pragma once
// Makes the desktop follow the file associations written into the registry
// store (what Explorer rereads after SHChangeNotify(SHCNE_ASSOCCHANGED)):
//  - every ProgID of the classes root with an open command gets the desktop
//    entry <data>/applications/<ProgID>.desktop that runs the command, for
//    the MIME types of the extensions that name the ProgID;
//  - each extension whose Explorer user choice names such a ProgID is opened
//    by it in <config>/mimeapps.list;
//  - extensions the desktop has no MIME type for get ours, declared in
//    <data>/mime/packages/velor-player.xml.
// Entries, choices and types whose registry side is gone are taken back; the
// user's other choices stay as they are. <data> is $XDG_DATA_HOME, <config>
// $XDG_CONFIG_HOME. update-desktop-database and update-mime-database run when
// installed and something they read changed.
#include <string>

namespace platform {

// What could not be done, in words ("<path> could not be written: <why>"),
// when a file could not be read or written (the rest is still done); empty
// when everything was.
std::string sync_associations();

}  // namespace platform
