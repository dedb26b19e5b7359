#pragma once
// The small window over the time slider that shows the time under the mouse.
// It floats on its own (placed in screen coordinates) and never takes the
// focus or the activation from the main window.
#include <QWidget>

class QLabel;
class QVBoxLayout;

class CVLPlayPointTipPanel : public QWidget {
  Q_OBJECT

 public:
  explicit CVLPlayPointTipPanel(QWidget* parent = nullptr);
  ~CVLPlayPointTipPanel() override;

  // The time in the form the current media's duration calls for; empty
  // while no duration is known.
  void SetTipTime(int seconds);
  QString TipText() const;

 private:
  void SetupUi();

  QVBoxLayout* verticalLayout = nullptr;
  QLabel* Label_PointToolTip = nullptr;
};
