#pragma once
// A row of a filter's option list: one centred label, red for the option
// that is chosen now, black otherwise.
#include <QLabel>

#include "Screen.h"
#include "TableViewCell.h"

class CheckWayCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit CheckWayCell(const QString &reuseIdentifier, QWidget *parent = nullptr);

  QLabel *textLabel1() const { return textLabel1_; }
  void setCheckWayStr(const QString &text);
  void setHighLightRow(bool highlighted);
  bool highLightRow() const { return highLight_; }
  // The width of the page the option list lies on, which sizes the text.
  void setPageWidth(double width);

 protected:
  void layoutSubviews() override;

 private:
  QLabel *textLabel1_;
  ui::LaidOutSize page_{0, 1};  // the page's width and growth, none until it gives one
  bool highLight_ = false;
};
