#pragma once
// The floating layer kept over the main window: title bar, play-control panel and play list.
#include <QAbstractAnimation>
#include <QDialog>

class CVLSearchPanel;
class CVLSettingPanel;
class QLabel;
class QTimer;

class CVLMainFloatLayer : public QDialog {
  Q_OBJECT

 public:
  explicit CVLMainFloatLayer(QWidget* parent = nullptr);
  ~CVLMainFloatLayer() override;

  // Shows a short text over the video for 2000 ms; a new one replaces it and
  // starts the time again. Nothing for an empty text.
  void ShowPromptMsg(const QString& text);
  QString PromptText() const;
  bool IsPromptVisible() const;
  // Shows or hides the play list; returns whether it is wanted now.
  bool ToggleListPanel();
  // The settings panel, made on first use, shown and raised.
  void ShowSettingPanel();
  // The search panel, made on first use, shown or hidden.
  void ShowSearchPanel(bool show);
  bool IsSearchPanelVisible() const;

 private slots:
  void OnMousePosCheckTimer();
  void OnPromptMsgTimer();
  void TitlePanelAnimationstateChanged(QAbstractAnimation::State newState, QAbstractAnimation::State oldState);
  void CtrlPanelAnimationstateChanged(QAbstractAnimation::State newState, QAbstractAnimation::State oldState);
  void ListPanelAnimationstateChanged(QAbstractAnimation::State newState, QAbstractAnimation::State oldState);

 private:
  QLabel* Label_PromptMsg;
  QTimer* m_pPromptTimer;
  CVLSearchPanel* m_pSearchPanel = nullptr;
  CVLSettingPanel* m_pSettingPanel = nullptr;
  bool m_bListWanted = false;
};

// The one floating layer, while it exists.
extern CVLMainFloatLayer* g_pMainFloatLayer;
