#pragma once
// The upgrade notice: an always-on-top dialog that tells the user a newer
// version exists, shows the upgrade's description and opens its download
// address with the desktop's opener. The exit handling runs one modally for
// each upgrade that applies.
#include "app/controls/un_dot_line_style.h"

#include <QDialog>

#include <string>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class CVLUpgradePanel : public QDialog {
  Q_OBJECT

 public:
  // url and description as the upgrade configuration gives them (UTF-8).
  CVLUpgradePanel(QWidget* parent, std::string url, std::string description);
  ~CVLUpgradePanel() override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private slots:
  void OnBnClickedBtnClose();
  // Opens the download address when it is an http or https address (nothing
  // otherwise); the dialog stays.
  void OnBnClickedBtnUpgrade();

 private:
  void SetupUi();

  QVBoxLayout* verticalLayout;
  QWidget* TitleUpgradePanel_Widget;
  QHBoxLayout* horizontalLayout;
  QLabel* Label_Upgrade;
  QPushButton* BTN_Close;
  QWidget* UpgradeIconPanel_Widget;
  QVBoxLayout* verticalLayout_2;
  QWidget* UpgradeContentPanel_Widget;
  QVBoxLayout* verticalLayout_5;
  QVBoxLayout* verticalLayout_4;
  QLabel* Label_UpgradePrompt;
  QHBoxLayout* horizontalLayout_2;
  QLabel* Label_UpgradeContent;
  QHBoxLayout* horizontalLayout_3;
  QPushButton* BTN_Upgrade;
  std::string m_url;
  std::string m_description;
  // Made after the form, as the dialog's last child: it outlives every
  // widget that draws with it, also when the dialog dies while shown.
  CVLUnDotLineStyle* m_pStyle = nullptr;
};
