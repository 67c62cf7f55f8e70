#pragma once
// The location row of the circle publish form: "点击获取位置" until the form
// sets the place (or the failure text); the form handles the tap.
#include "TableViewCell.h"

class SendShuoShuoLocationCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit SendShuoShuoLocationCell(CellStyle style = CellStyle::Default, const QString &reuseIdentifier = QString(),
                                    QWidget *parent = nullptr);
  // The row's height in a table `width` wide (sizes scale with it).
  static double cellHeight(double width);

  QLabel *titleLabel() const { return titleLabel_; }
  QWidget *lineLabel() const { return lineLabel_; }
  // A null or empty text leaves the label blank.
  void setTitleString(const QString &text);
  void layoutSubviews() override;

 private:
  QLabel *titleLabel_;
  QWidget *lineLabel_;
};
