#pragma once
// A label whose text, when wider than the label, scrolls sideways one
// character per tick and starts over once its tail fits.
#include <QLabel>
#include <QString>

class QTimer;

class CVLQLabel : public QLabel {
  Q_OBJECT

 public:
  explicit CVLQLabel(QWidget* parent = nullptr);

  // Shows `text` from its start; scrolls every `interval` ms while it does not
  // fit (0 or less: never).
  void SetShowText(const QString& text, int interval);
  // The text's width in pixels in the label's font.
  int TextWidth(const QString& text) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private slots:
  void OnRollingTimer();

 private:
  bool TextFits() const;
  void CheckRolling();

  QTimer* m_pRollingTimer;
  QString m_szFullText;
  int m_nTextWidth = 0;
  int m_nInterval = 0;
  int m_nOffset = 0;  // leading characters scrolled away
};
