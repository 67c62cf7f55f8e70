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
  static double cellHeight();

  QPushButton *sendButton() const { return sendButton_; }
  SendShuoShuoCellDelegate *delegate() const { return delegate_; }
  void setDelegate(SendShuoShuoCellDelegate *delegate) { delegate_ = delegate; }
  void layoutSubviews() override;

 private:
  QPushButton *sendButton_;
  SendShuoShuoCellDelegate *delegate_ = nullptr;
};
