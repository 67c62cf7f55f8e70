#pragma once
// The publish row of the circle publish form: one centred "立即发布" button.
#include "TableViewCell.h"

class QPushButton;

class SendShuoShuoCellDelegate {
 public:
  virtual ~SendShuoShuoCellDelegate() = default;
  virtual void sendShuoShuoButtonPressed() {}
};

class SendShuoShuoCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit SendShuoShuoCell(CellStyle style = CellStyle::Default, const QString &reuseIdentifier = QString(),
                            QWidget *parent = nullptr);
  // The row's height in a table `width` wide (sizes scale with it).
  static double cellHeight(double width);

  QPushButton *sendButton() const { return sendButton_; }
  SendShuoShuoCellDelegate *delegate() const { return delegate_; }
  void setDelegate(SendShuoShuoCellDelegate *delegate) { delegate_ = delegate; }
  void layoutSubviews() override;

 private:
  QPushButton *sendButton_;
  SendShuoShuoCellDelegate *delegate_ = nullptr;
};
