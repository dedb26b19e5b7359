#include "app/controls/rolling_label.h"

#include <QFontMetrics>
#include <QTimer>

#include <cstdlib>

namespace {
// Widths closer than this count as equal: no scrolling for a few pixels.
constexpr int width_slack = 5;
}  // namespace

CVLQLabel::CVLQLabel(QWidget* parent) : QLabel(parent), m_pRollingTimer(new QTimer(this)) {
  connect(m_pRollingTimer, &QTimer::timeout, this, &CVLQLabel::OnRollingTimer);
}

void CVLQLabel::SetShowText(const QString& text, int interval) {
  m_nOffset = 0;
  m_szFullText = text;
  m_nTextWidth = TextWidth(text);
  m_nInterval = interval;
  setText(text);
  CheckRolling();
}

int CVLQLabel::TextWidth(const QString& text) const { return fontMetrics().boundingRect(text).width(); }

bool CVLQLabel::TextFits() const { return width() > m_nTextWidth - width_slack; }

void CVLQLabel::CheckRolling() {
  if (m_nInterval > 0 && std::abs(width() - m_nTextWidth) >= width_slack) {
    if (width() >= m_nTextWidth) return;
    if (!m_pRollingTimer->isActive()) m_pRollingTimer->start(m_nInterval);
    return;
  }
  m_pRollingTimer->stop();
}

void CVLQLabel::OnRollingTimer() {
  // Once the text fits, show it whole and stop; stepping on would cut it.
  if (TextFits()) {
    setText(m_szFullText);
    m_pRollingTimer->stop();
    return;
  }
  const QString shown = m_szFullText.mid(m_nOffset);
  setText(shown);
  if (TextWidth(shown) + width_slack < width())
    m_nOffset = 0;
  else
    ++m_nOffset;
}

void CVLQLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  setText(m_szFullText);
  CheckRolling();
}
