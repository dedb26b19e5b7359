#pragma once
// JSON texts that hold file names (the play list, the settings). A name's
// bytes that are not UTF-8 are lone surrogates in the player's QString form
// (app/media/file_names.h), which Qt's JSON writer puts as their escapes
// ("\udcb2"). A text into which another program wrote such bytes raw reads
// as if they were escaped: the name keeps them, and the rest of the text its
// values, where Qt's parser would refuse the whole text.
#include <QByteArray>
#include <QJsonDocument>

namespace velor {

// The document of `text`; a null document when it is not JSON.
QJsonDocument JsonFromNameText(const QByteArray& text);

}  // namespace velor
