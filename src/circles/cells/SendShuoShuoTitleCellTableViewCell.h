#pragma once
// The title row of the circle publish form: "标题" and a right-aligned field.
// Typing is free; when editing ends the field is cut to 20 characters (with
// a hint) and the title handed to the form.
#include <QPointer>
#include <functional>

#include "TableViewCell.h"

#include <QLineEdit>

class SendShuoShuoTitleCellTableViewCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  static constexpr int kMaxTitleLength = 20;

  explicit SendShuoShuoTitleCellTableViewCell(CellStyle style = CellStyle::Default,
                                              const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);
  // The row's height in a table `width` wide (sizes scale with it).
  static double cellHeight(double width);

  void setTitleStringBlock(std::function<void(const QString &)> block) { titleStringBlock_ = std::move(block); }
  QLabel *titleLabel() const { return titleLabel_; }
  QLineEdit *titleTF() const { return titleTF_; }
  QWidget *lineLabel() const { return lineLabel_; }

  // The field's end of editing (focus gone, or the form ending editing).
  void textFieldDidEndEditing();
  void layoutSubviews() override;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  std::function<void(const QString &)> titleStringBlock_;
  QLabel *titleLabel_;
  QPointer<QLineEdit> titleTF_;
  // The field as the event filter compares it: a field being destroyed is
  // no QLineEdit any more, so it is never cast for the comparison.
  QObject *fieldObject_ = nullptr;
  QWidget *lineLabel_;
};
