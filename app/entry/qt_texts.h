#pragma once
// Qt's own texts (the file and folder dialogs, the text fields' context menu,
// the questions those dialogs ask) in Chinese, like the rest of the interface,
// whatever the machine's locale.
class QCoreApplication;

namespace velor {

// Makes Chinese (China) the default locale (numbers, sizes, dates) and
// installs Qt's Chinese translation of its own texts ("qtbase_zh_CN" from
// Qt's translations folder) in `app`; false when it is not installed there.
bool LoadQtChineseTexts(QCoreApplication& app);

}  // namespace velor
