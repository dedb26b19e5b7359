#include "app/controls/play_point_tip_panel.h"

#include "app/controls/time_text.h"
#include "app/media/media_info_data.h"

#include <QLabel>
#include <QVBoxLayout>

CVLPlayPointTipPanel::CVLPlayPointTipPanel(QWidget* parent) : QWidget(parent) {
  // A frameless window of its own. The tool-tip type keeps the window manager
  // from placing it or activating it: the main window must stay the active
  // one, or the shortcuts would stop working while the tip shows.
  setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowOpacity(0.8);
  SetupUi();
  setMouseTracking(true);
  Label_PointToolTip->setMouseTracking(true);
  resize(70, 20);
}

CVLPlayPointTipPanel::~CVLPlayPointTipPanel() = default;

void CVLPlayPointTipPanel::SetupUi() {
  if (objectName().isEmpty()) setObjectName("VLPlayPointTipPanelWnd");
  resize(94, 30);
  setMinimumSize(50, 30);
  setMaximumSize(94, 30);
  setWindowTitle("VLPlayPointTipPanel");
  verticalLayout = new QVBoxLayout(this);
  verticalLayout->setObjectName("verticalLayout");
  verticalLayout->setSpacing(0);
  verticalLayout->setContentsMargins(0, 0, 0, 0);
  Label_PointToolTip = new QLabel(this);
  Label_PointToolTip->setObjectName("Label_PointToolTip");
  Label_PointToolTip->setAlignment(Qt::AlignCenter);
  verticalLayout->addWidget(Label_PointToolTip);
}

void CVLPlayPointTipPanel::SetTipTime(int seconds) {
  Label_PointToolTip->setText(TimeText(seconds, RoundedDuration(CMediaInfoData::instance().duration)));
}

QString CVLPlayPointTipPanel::TipText() const { return Label_PointToolTip->text(); }
