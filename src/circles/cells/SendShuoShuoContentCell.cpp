/*
 * Holds the text editor of the publish form, with a hint, a length limit and a running count. The
 * hint is real text inside the editor, so hintState_ records whether it is showing and writing_
 * keeps the cell's own edits out of textViewDidChange. Focus events arrive through an event
 * filter: gaining focus removes the hint, losing it puts the hint back if nothing is left.
 * contentStringBlock_ gets the text when focus is lost, not on each keystroke.
 */
#include "SendShuoShuoContentCell.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QScopedValueRollback>

#include "CircleCellKit.h"
#include "PublishTextCut.h"
#include "Screen.h"
#include "ViewController.h"

namespace {
QString publishCountText(qsizetype n) { return QStringLiteral("当前%1字，最多1500字").arg(n); }
}  // namespace

SendShuoShuoContentCell::SendShuoShuoContentCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent),
      contentTV_(new QPlainTextEdit(contentView())),
      textSumLabel_(CircleCellKit::label(contentView(), 10, Qt::gray)),
      lineLabel_(new QWidget(contentView())) {
  setSelectionStyle(SelectionStyle::None);
  contentTV_->setFrameShape(QFrame::NoFrame);
  contentTV_->installEventFilter(this);
  viewObject_ = contentTV_.data();
  connect(contentTV_, &QPlainTextEdit::textChanged, this, [this] { textViewDidChange(); });
  textSumLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  textSumLabel_->setText(publishCountText(0));
  lineLabel_->setStyleSheet(QStringLiteral("background: rgb(220,220,220);"));
  // textChanged is already connected here, so without the guard inside showHintState the hint
  // would be counted as typed text.
  showHintState();
  layoutSubviews();
}

double SendShuoShuoContentCell::cellHeight(double width) {
  const double s = ui::Screen::scaledFor(width);
  // Editor, 4 spare points and count line: 114 at s = 1.
  return 100 * s + 4 + 10 * s;
}

void SendShuoShuoContentCell::setTextColor(const QColor &color) {
  // A style sheet carries the colour: a palette beside one would not be drawn.
  contentTV_->setStyleSheet(QStringLiteral("QPlainTextEdit { color: %1; background: white; }").arg(color.name()));
}

void SendShuoShuoContentCell::showHintState() {
  // Restores the earlier value on leaving the scope, so a nested use does not end an outer guard
  // too soon.
  QScopedValueRollback<bool> guard(writing_, true);
  hintState_ = true;
  setTextColor(Qt::lightGray);
  contentTV_->setPlainText(kHintText);
}

bool SendShuoShuoContentCell::eventFilter(QObject *watched, QEvent *event) {
  // While the editor is being destroyed it can still send events, but the cast fails once its own
  // destructor has run, so no handler touches a half-destroyed editor.
  if (watched == viewObject_ && qobject_cast<QPlainTextEdit *>(watched)) {
    if (event->type() == QEvent::FocusIn) textViewDidBeginEditing();
    else if (event->type() == QEvent::FocusOut) textViewDidEndEditing();
  }
  return ui::TableViewCell::eventFilter(watched, event);
}

void SendShuoShuoContentCell::textViewDidBeginEditing() {
  if (!contentTV_ || contentTV_->toPlainText() != kHintText) return;
  QScopedValueRollback<bool> guard(writing_, true);
  contentTV_->clear();
  hintState_ = false;
  setTextColor(Qt::black);
}

void SendShuoShuoContentCell::textViewDidChange() {
  if (writing_ || !contentTV_) return;
  hintState_ = false;
  QString text = contentTV_->toPlainText();
  // Counted in UTF-16 units, so an emoji outside the basic plane counts as two. If the cut would
  // split such a pair, the whole pair goes and the count ends one below the limit.
  if (text.size() > kMaxTextLength) {
    if (ui::ViewController *page = ui::ViewController::currentViewController())
      page->showHint(QStringLiteral("最多1500字"));
    text = PublishTextCut::cut(text, kMaxTextLength);
    QScopedValueRollback<bool> guard(writing_, true);
    contentTV_->setPlainText(text);
    // setPlainText puts the cursor at the start, so it is moved back for typing to continue at the
    // end.
    contentTV_->moveCursor(QTextCursor::End);
  }
  textSumLabel_->setText(publishCountText(text.size()));
}

void SendShuoShuoContentCell::textViewDidEndEditing() {
  if (!contentTV_) return;
  if (hintState_) {
    // Left without typing: the form still learns it holds no text.
    if (contentStringBlock_) contentStringBlock_(QString());
    return;
  }
  const QString text = contentTV_->toPlainText();
  // An emptied editor gets its hint back first; the block then receives an empty string, never the
  // hint.
  if (text.isEmpty()) {
    showHintState();
    if (contentStringBlock_) contentStringBlock_(QString());
    return;
  }
  if (contentStringBlock_) contentStringBlock_(text);
}

void SendShuoShuoContentCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const int w = width();
  const double s = ui::Screen::scaledFor(w);
  const int tvHeight = qRound(100 * s);
  contentTV_->setFont(CircleCellKit::font(14 * s));
  textSumLabel_->setFont(CircleCellKit::font(10 * s));
  contentTV_->setGeometry(5, 0, w - 10, tvHeight);
  textSumLabel_->setGeometry(10, tvHeight, w - 20, qRound(10 * s) + 2);
  // On the last line of the row the list gave (its edges fall on whole pixels).
  lineLabel_->setGeometry(10, (height() > 0 ? height() : qRound(cellHeight(w))) - 1, w - 20, 1);
}
