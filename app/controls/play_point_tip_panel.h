#pragma once
// The tip over the time slider that shows the time under the cursor.
#include <QWidget>

class CVLPlayPointTipPanel : public QWidget {
  Q_OBJECT

 public:
  explicit CVLPlayPointTipPanel(QWidget* parent = nullptr);
  ~CVLPlayPointTipPanel() override;
};
