#pragma once
// The skin: eleven style sheets and the pictures they name, compiled in as
// resources under ":/skin/" and joined into the one application style sheet.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velor::skin {

// The sheets' resource paths, in the order they are joined.
QStringList SheetPaths();

// One sheet's bytes as text: a leading UTF-8 byte-order mark is dropped (and
// *had_bom set), the rest decoded as UTF-8.
QString DecodeSheet(const QByteArray& bytes, bool* had_bom);

// Reads and joins the sheets at `paths` in order; a file that cannot be
// opened adds nothing. A sheet saved with a byte-order mark is still used and
// a debug message names it.
QString JoinSheets(const QStringList& paths);

// Registers the compiled-in pictures and sheets (once; also done by a static
// initialiser of the main window's library code).
void RegisterResources();

// The sheets name Windows fonts; map them to the CJK font the set-up installs.
void SubstituteFonts();

}  // namespace velor::skin
