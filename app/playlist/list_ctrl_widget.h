#pragma once
// The list view of the play list: a QListWidget of its own type.
#include <QListWidget>

class CVLListCtrlWidget : public QListWidget {
  Q_OBJECT

 public:
  explicit CVLListCtrlWidget(QWidget* parent = nullptr);
  ~CVLListCtrlWidget() override;
};
