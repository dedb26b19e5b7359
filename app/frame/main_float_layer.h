#pragma once
// The floating layer kept over the main window: title bar, play-control panel and play list.
#include <QAbstractAnimation>
#include <QDialog>

class CVLMainFloatLayer : public QDialog {
  Q_OBJECT

 public:
  explicit CVLMainFloatLayer(QWidget* parent = nullptr);
  ~CVLMainFloatLayer() override;

 private slots:
  void OnMousePosCheckTimer();
  void OnPromptMsgTimer();
  void TitlePanelAnimationstateChanged(QAbstractAnimation::State newState, QAbstractAnimation::State oldState);
  void CtrlPanelAnimationstateChanged(QAbstractAnimation::State newState, QAbstractAnimation::State oldState);
  void ListPanelAnimationstateChanged(QAbstractAnimation::State newState, QAbstractAnimation::State oldState);
};

// The one floating layer, set while it exists.
extern CVLMainFloatLayer* g_pMainFloatLayer;
