#pragma once
// One row of the play list.
#include <QString>
#include <QWidget>

class CVLPlayListItem : public QWidget {
  Q_OBJECT

 public:
  explicit CVLPlayListItem(QWidget* parent = nullptr);
  ~CVLPlayListItem() override;

 signals:
  void delete_item(QString);
};
