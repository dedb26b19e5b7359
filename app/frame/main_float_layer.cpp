#include "app/frame/main_float_layer.h"

CVLMainFloatLayer* g_pMainFloatLayer = nullptr;

CVLMainFloatLayer::CVLMainFloatLayer(QWidget* parent) : QDialog(parent) {}

CVLMainFloatLayer::~CVLMainFloatLayer() = default;

void CVLMainFloatLayer::OnMousePosCheckTimer() {}

void CVLMainFloatLayer::OnPromptMsgTimer() {}

void CVLMainFloatLayer::TitlePanelAnimationstateChanged(QAbstractAnimation::State /*newState*/, QAbstractAnimation::State /*oldState*/) {}

void CVLMainFloatLayer::CtrlPanelAnimationstateChanged(QAbstractAnimation::State /*newState*/, QAbstractAnimation::State /*oldState*/) {}

void CVLMainFloatLayer::ListPanelAnimationstateChanged(QAbstractAnimation::State /*newState*/, QAbstractAnimation::State /*oldState*/) {}
