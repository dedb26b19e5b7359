#pragma once
// The list widget that holds the play list's rows.
#include <QListWidget>

class CVLListCtrlWidget : public QListWidget {
  Q_OBJECT

 public:
  explicit CVLListCtrlWidget(QWidget* parent = nullptr);
  ~CVLListCtrlWidget() override;
};
