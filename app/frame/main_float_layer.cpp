#include "app/frame/main_float_layer.h"

#include "app/dialogs/search_panel.h"
#include "app/dialogs/setting_panel.h"
#include "app/playlist/play_list_panel.h"

#include <QLabel>
#include <QTimer>

CVLMainFloatLayer* g_pMainFloatLayer = nullptr;

CVLMainFloatLayer::CVLMainFloatLayer(QWidget* parent)
    : QDialog(parent), Label_PromptMsg(new QLabel(this)), m_pPromptTimer(new QTimer(this)) {
  g_pMainFloatLayer = this;
  Label_PromptMsg->setObjectName("Label_PromptMsg");
  Label_PromptMsg->setGeometry(30, 30, 80, 32);
  Label_PromptMsg->hide();
  connect(m_pPromptTimer, &QTimer::timeout, this, &CVLMainFloatLayer::OnPromptMsgTimer);
}

CVLMainFloatLayer::~CVLMainFloatLayer() {
  if (g_pMainFloatLayer == this) g_pMainFloatLayer = nullptr;
}

void CVLMainFloatLayer::ShowPromptMsg(const QString& text) {
  if (text.isEmpty()) return;
  Label_PromptMsg->setText(text);
  Label_PromptMsg->repaint();
  m_pPromptTimer->start(2000);
  if (Label_PromptMsg->isHidden()) {
    Label_PromptMsg->resize(150, 32);
    Label_PromptMsg->move(20, 50);
    Label_PromptMsg->show();
  }
}

QString CVLMainFloatLayer::PromptText() const { return Label_PromptMsg->text(); }

bool CVLMainFloatLayer::IsPromptVisible() const { return Label_PromptMsg->isVisible(); }

bool CVLMainFloatLayer::ToggleListPanel() {
  m_bListWanted = g_pPlayListPanel && g_pPlayListPanel->isHidden();
  if (g_pPlayListPanel) {
    g_pPlayListPanel->setVisible(m_bListWanted);
    if (m_bListWanted) g_pPlayListPanel->raise();
  }
  return m_bListWanted;
}

void CVLMainFloatLayer::ShowSettingPanel() {
  if (!m_pSettingPanel) m_pSettingPanel = new CVLSettingPanel(this);
  m_pSettingPanel->show();
  m_pSettingPanel->raise();
}

void CVLMainFloatLayer::ShowSearchPanel(bool show) {
  if (!m_pSearchPanel) m_pSearchPanel = new CVLSearchPanel(this);
  m_pSearchPanel->setVisible(show);
}

bool CVLMainFloatLayer::IsSearchPanelVisible() const { return m_pSearchPanel && m_pSearchPanel->isVisible(); }

void CVLMainFloatLayer::OnMousePosCheckTimer() {}

void CVLMainFloatLayer::OnPromptMsgTimer() {
  m_pPromptTimer->stop();
  Label_PromptMsg->hide();
}

void CVLMainFloatLayer::TitlePanelAnimationstateChanged(QAbstractAnimation::State /*newState*/, QAbstractAnimation::State /*oldState*/) {}

void CVLMainFloatLayer::CtrlPanelAnimationstateChanged(QAbstractAnimation::State /*newState*/, QAbstractAnimation::State /*oldState*/) {}

void CVLMainFloatLayer::ListPanelAnimationstateChanged(QAbstractAnimation::State /*newState*/, QAbstractAnimation::State /*oldState*/) {}
