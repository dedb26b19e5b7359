// velor_skin_painter OUT_DIR SHEET...: draws every picture of the skin into
// OUT_DIR and writes OUT_DIR/velor_skin.qrc, which lists the pictures and the
// given style sheets under the prefix "/skin". Runs at build time without a
// display (Qt's offscreen platform).
#include "picture_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

namespace {

// Lays the states out side by side, or one below the other when stacked: close.png, three states
// of 32 by 32, gives 96 by 32, while diradd_close.png, three of 20 by 20, gives 20 by 60.
QImage paint_strip(const skin::Picture& picture) {
  const QSize one = picture.state_size;
  const QSize whole = picture.stacked ? QSize(one.width(), one.height() * picture.states)
                                      : QSize(one.width() * picture.states, one.height());
  QImage image(whole, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, and many drawings leave part of their area untouched.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  for (int state = 0; state < picture.states; ++state) {
    const QPoint origin = picture.stacked ? QPoint(0, state * one.height()) : QPoint(state * one.width(), 0);
    // Keeps one state's pen, brush, font and clip from carrying over into the next.
    painter.save();
    painter.setClipRect(QRect(origin, one));
    picture.draw(painter, QRect(origin, one), state);
    painter.restore();
  }
  return image;
}

bool write_qrc(const QString& path, const QStringList& pictures, const QStringList& sheets) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QTextStream out(&file);
  out << "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/skin\">\n";
  for (const QString& name : pictures) out << "  <file>" << name << "</file>\n";
  for (const QString& sheet : sheets) {
    // Pictures are named relative to the resource file, which lies beside them. Sheets may lie
    // elsewhere, so they get an absolute path and an alias that keeps just the file name.
    out << "  <file alias=\"" << QFileInfo(sheet).fileName() << "\">" << QFileInfo(sheet).absoluteFilePath()
        << "</file>\n";
  }
  out << "</qresource>\n</RCC>\n";
  // The stream buffers its text, which must reach the file before commit() puts it in place.
  out.flush();
  return file.commit();
}

}  // namespace

int main(int argc, char** argv) {
  // Must precede the QGuiApplication, whose constructor chooses the platform.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: velor_skin_painter OUT_DIR SHEET...\n");
    return 2;
  }
  const QDir out(args[1]);
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "velor_skin_painter: cannot make %s\n", qPrintable(out.path()));
    return 1;
  }
  QStringList names;
  for (const skin::Picture& picture : skin::picture_table()) {
    if (!paint_strip(picture).save(out.filePath(picture.name), "PNG")) {
      std::fprintf(stderr, "velor_skin_painter: cannot write %s\n", qPrintable(out.filePath(picture.name)));
      return 1;
    }
    names << picture.name;
  }
  // Written last, so it lists pictures that have all been saved.
  if (!write_qrc(out.filePath("velor_skin.qrc"), names, args.mid(2))) {
    std::fprintf(stderr, "velor_skin_painter: cannot write the resource file\n");
    return 1;
  }
  return 0;
}
