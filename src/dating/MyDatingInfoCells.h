#pragma once
// The first and third rows of "完善资料": the encouragement line and the
// self-description box.
#include <QLabel>
#include <QTextEdit>
#include <QVariantMap>

#include "TableViewCell.h"

class MyDatingInfoHeaderCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit MyDatingInfoHeaderCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);
  // Its height in a list `width` points wide.
  static double cellHeight(double width);
  QLabel *noticeLabel() const { return noticeLabel_; }
  void layoutSubviews() override;

 private:
  QLabel *noticeLabel_;
};

class MyInfoDescribeMyselfCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  static const QString kPlaceholder;  // "在这里介绍自己吧"

  explicit MyInfoDescribeMyselfCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);
  // Its height in a list `width` points wide.
  static double cellHeight(double width);
  void layoutSubviews() override;

  QLabel *titleLabel() const { return titleLabel_; }
  QTextEdit *describeMyselfTV() const { return describeMyselfTV_; }
  // Declared for a record of the member's own; no screen gives one yet.
  QVariantMap myInfoDic() const { return myInfoDic_; }
  void setMyInfoDic(const QVariantMap &dic) { myInfoDic_ = dic; }

  // The box's delegate call: the hint text goes, the text turns black.
  void textViewDidBeginEditing();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QLabel *titleLabel_;
  QTextEdit *describeMyselfTV_;
  QVariantMap myInfoDic_;
};
