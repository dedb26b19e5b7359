#pragma once
// The widget of one play-list row: playing mark, file name (elided, with the
// whole name as tool tip when cut), error mark and delete button. The skin
// styles it through the "state", "hover" and "selected" properties.
#include "app/controls/un_dot_line_style.h"

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

class CVLPlayListItem : public QWidget {
  Q_OBJECT

 public:
  // Row states and their "state" property.
  enum { StateNone = 0, StatePlaying = 1, StateStop = 2, StateInexist = 3 };

  explicit CVLPlayListItem(const QString& path, QWidget* parent = nullptr);

  void SetState(int state);
  int GetState() const { return m_nState; }
  void SetError(bool error);
  bool IsError() const;
  void SetHover(bool hover);
  void SetSelected(bool selected);
  void SetPath(const QString& path);
  const QString& GetPath() const { return m_szPath; }
  // Whether the file existed when the row was built (or was found missing
  // when it started to play).
  bool IsExist() const { return m_bExist; }
  // Makes the widget the newly built row of another path, so that a list
  // reuses the widgets of rows scrolled away.
  void Reuse(const QString& path);

 signals:
  void delete_item(QString);

 protected:
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void SetupUi();
  void Init();
  void ShowElidedName();

  QHBoxLayout* horizontalLayout;
  QLabel* Label_Item_Playing;
  QLabel* Label_Item_Name;
  QLabel* Label_Item_Error;
  QPushButton* BTN_Item_Delete;

  QString m_szFileName;
  QString m_szPath;
  bool m_bExist = true;
  int m_nState = StateNone;
  // Made after the form, as the row's last child: it outlives every widget
  // that draws with it, also when the row dies while shown.
  CVLUnDotLineStyle* m_pStyle = nullptr;
};
