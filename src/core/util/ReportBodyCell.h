#pragma once
// A reason row of the report table: its text and the chosen mark.
#include <QLabel>

#include "ImageView.h"
#include "TableViewCell.h"

class ReportBodyCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  static const QString kReuseIdentifier;  // "BODYCELL"

  explicit ReportBodyCell(QWidget *parent = nullptr);

  QLabel *bodyLabel() const { return bodyLabel_; }
  ui::ImageView *selectedImg() const { return selectedImg_; }
  void setBodyString(const QString &text);
  bool isChosen() const { return chosen_; }
  // Shows "多选_选中" when chosen, "多选_未选中" otherwise.
  void setIsSelected(bool chosen);

 protected:
  void layoutSubviews() override;

 private:
  QLabel *bodyLabel_;
  ui::ImageView *selectedImg_;
  bool chosen_ = false;
};
