/*
 * Lays out a caption and an input field side by side and reports the field's text when editing
 * ends. Focus loss reaches textFieldDidEndEditing() through the event filter, and the form may
 * also call it directly, so the block can run more than once for the same text.
 */
#include "SendShuoShuoTitleCellTableViewCell.h"

#include <QEvent>
#include <QLineEdit>

#include "CircleCellKit.h"
#include "PublishTextCut.h"
#include "Screen.h"
#include "ViewController.h"

SendShuoShuoTitleCellTableViewCell::SendShuoShuoTitleCellTableViewCell(CellStyle style, const QString &reuseIdentifier,
                                                                       QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent),
      titleLabel_(CircleCellKit::label(contentView(), 14)),
      titleTF_(new QLineEdit(contentView())),
      lineLabel_(new QWidget(contentView())) {
  setSelectionStyle(SelectionStyle::None);
  titleLabel_->setText(QStringLiteral("标题"));
  titleTF_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  titleTF_->setFrame(false);
  titleTF_->setPlaceholderText(QStringLiteral("请输入帖子标题(20字以内)"));
  titleTF_->installEventFilter(this);
  fieldObject_ = titleTF_.data();
  lineLabel_->setStyleSheet(QStringLiteral("background: rgb(220,220,220);"));
  layoutSubviews();
}

double SendShuoShuoTitleCellTableViewCell::cellHeight(double width) { return 14 * ui::Screen::scaledFor(width) + 20; }

bool SendShuoShuoTitleCellTableViewCell::eventFilter(QObject *watched, QEvent *event) {
  // The address is compared first and the cast comes last: a field already partly destroyed still
  // has the same address but fails the cast, so its late focus event is not taken as an end of
  // editing.
  if (event->type() == QEvent::FocusOut && watched == fieldObject_ && qobject_cast<QLineEdit *>(watched))
    textFieldDidEndEditing();
  return ui::TableViewCell::eventFilter(watched, event);
}

void SendShuoShuoTitleCellTableViewCell::textFieldDidEndEditing() {
  if (!titleTF_) return;
  const QString text = titleTF_->text();
  // QString::size() counts UTF-16 units, so a character outside the basic plane, such as many
  // emoji, counts as 2 of the 20.
  if (text.size() > kMaxTitleLength) {
    if (ui::ViewController *page = ui::ViewController::currentViewController())
      page->showHint(QStringLiteral("标题不能超过20字"));
    titleTF_->setText(PublishTextCut::cut(text, kMaxTitleLength));
  }
  // Read from the field again instead of from text, so that the block receives the shortened title
  // after a cut.
  if (titleStringBlock_) titleStringBlock_(titleTF_->text());
}

void SendShuoShuoTitleCellTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const int w = width();
  // As high as the row the list gave (its edges fall on whole pixels).
  const int h = height() > 0 ? height() : qRound(cellHeight(w));
  const double s = ui::Screen::scaledFor(w);
  const QFont font = CircleCellKit::font(14 * s);
  titleLabel_->setFont(font);
  titleTF_->setFont(font);
  // "标题" in a frame that grows with its font.
  const int label = qRound(50 * s);
  // At scale 1 and width 320 the caption covers 10 to 60 and the field 60 to 310, which leaves a
  // margin of 10 on both sides.
  titleLabel_->setGeometry(10, 0, label, h);
  titleTF_->setGeometry(10 + label, 0, w - 20 - label, h);
  lineLabel_->setGeometry(10, h - 1, w - 20, 1);
}
