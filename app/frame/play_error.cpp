/*
 * Turns a play's error code into the error page's text in two steps, code to key and key to
 * message. The key is also shown to the user, so a code without a message still leaves something
 * to report.
 */
#include "app/frame/play_error.h"

#include <QCoreApplication>

namespace velor {

QString PlayErrorKey(int code) {
  const auto bits = static_cast<uint32_t>(code);
  if ((bits >> 24) == 0xFF) {
    QString key = QString::number(bits & 0xFFFF);
    // Bits 16..23 hold the sub-code: 0xFF0303E8 gives "1000-3", while 0xFFFF0B55 gives plain
    // "2901".
    const uint32_t middle = (bits >> 16) & 0xFF;
    if (middle != 0xFF) key += QLatin1Char('-') + QString::number(middle);
    return key;
  }
  return QStringLiteral("2905-") + QStringLiteral("0x%1").arg(bits, 8, 16, QLatin1Char('0'));
}

QString PlayErrorMessage(const QString& key) {
  struct entry {
    const char* key;
    const char* message;
  };
  // Messages go through the "PlayerUiErr" translation context, all but "1000-41".
  static const entry kMessages[] = {
      {"2901", "该视频不存在或文件路径已更换，观看其它视频试试。"},
      {"2903", "文件尚未下载完成，请下载完成后再观看。"},
      {"2904", "播放内核错误，请尝试重新播放。"},
      {"1000-3", "该视频已被屏蔽，观看其它视频试试。"},
      {"1000-4", "该视频转码失败，观看其它视频试试。"},
      {"1000-8", "抱歉，此视频只限于中国内地播放，观看其它视频试试。"},
      {"1000-20", "非常抱歉，因版权限制，该视频当前无法播放，观看其它视频试试。"},
      {"1000-26", "因版权原因无法观看此视频！观看其它视频试试"},
      {"20005", "rtmp视频无法播放，观看其它视频试试"},
      {"20007", "声音输出设备创建失败，请检查声卡驱动是否正常"},
      {"1000-51", "服务器发生致命错误"},
      {"1000-61", "参数错误"},
  };
  // Only the prefix is compared because the hex part varies, as in "2905-0x00000005". A plain
  // "2905" has no dash and does not match here.
  if (key.left(5) == QLatin1String("2905-"))
    return QCoreApplication::translate("PlayerUiErr", "播放进程异常关闭，请重新播放试试。");
  if (key == QLatin1String("1000-41")) return QStringLiteral("抱歉，因版权原因无法观看此视频！");
  for (const entry& e : kMessages) {
    if (key == QLatin1String(e.key)) return QCoreApplication::translate("PlayerUiErr", e.message);
  }
  return QString();
}

// With an unknown key the message is empty and the text starts with the line break.
QString PlayErrorText(int code) {
  const QString key = PlayErrorKey(code);
  return PlayErrorMessage(key) + QLatin1Char('\n') + QStringLiteral("错误代码:") + key;
}

}  // namespace velor
