/*
 * Puts a delegate between the member's input and the editor. Keys, committed input method text and
 * pastes are described to the delegate by askChange as a range plus a replacement, and a refusal
 * ends the event before the base class edits anything. An accepted edit comes back through
 * textChanged to textDidChange, which stays quiet while setText is running. Focus changes follow
 * the same pattern of asking first and telling after. The measuring and scrolling half works on
 * the same document, adding the insets that the viewport margins hold.
 */
#include "ChatInputTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>
#include <cmath>

#include "ViewAnimator.h"

ChatInputTextView::ChatInputTextView(const QRect &frame, QWidget *parent) : HintTextView(frame, parent) {
  setFrameShape(QFrame::NoFrame);
  // Phones draw no scroll bars beside the text; a bar would also narrow the
  // text and change its height while it grows.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The insets live in the viewport margins alone. With a document margin as well, sizeThatFits
  // and contentSize would count more blank space than the two insets they add.
  document()->setDocumentMargin(0);
  setViewportMargins(int(kTextInsetHorizontal), int(kTextInsetVertical), int(kTextInsetHorizontal),
                     int(kTextInsetVertical));
  QFont f = font();
  f.setPixelSize(17);
  setFont(f);
  connect(this, &QTextEdit::textChanged, this, &ChatInputTextView::textDidChange);
}

void ChatInputTextView::setBorder(const QColor &color, double width, double cornerRadius) {
  borderColor_ = color;
  borderWidth_ = width;
  cornerRadius_ = cornerRadius;
  update();
}

bool ChatInputTextView::event(QEvent *e) {
  // Paint events of the view itself (not of its text area) draw the border
  // around the text area.
  const bool handled = HintTextView::event(e);
  if (e->type() == QEvent::Paint && borderWidth_ > 0) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(borderColor_, borderWidth_));
    // A pen draws centred on its path, so the path moves in by half the line: a width of 2 insets
    // the rectangle by 1 and the whole stroke stays inside the view.
    const double half = borderWidth_ / 2;
    p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), cornerRadius_, cornerRadius_);
  }
  return handled;
}

void ChatInputTextView::setText(const QString &text) {
  // setPlainText emits textChanged before it returns, so the flag has to be up around that call
  // for textDidChange to tell it from typing. The cursor is moved afterwards because setPlainText
  // leaves it at the start.
  programmatic_ = true;
  setPlainText(text);
  programmatic_ = false;
  moveCursor(QTextCursor::End);
}

void ChatInputTextView::textDidChange() {
  if (!programmatic_ && delegate_) delegate_->textViewDidChange(this);
}

bool ChatInputTextView::becomeFirstResponder() {
  setFocus(Qt::OtherFocusReason);
  // focusInEvent may already have dropped the focus again on the delegate's refusal, so the answer
  // is read back instead of assumed.
  return hasFocus();
}

void ChatInputTextView::resignFirstResponder() {
  if (hasFocus()) clearFocus();
}

void ChatInputTextView::focusInEvent(QFocusEvent *event) {
  if (delegate_ && !refusingFocus_ && !delegate_->textViewShouldBeginEditing(this)) {
    // clearFocus runs focusOutEvent from inside this call. The flag keeps that event from
    // reporting the end of an editing that never began.
    refusingFocus_ = true;
    clearFocus();
    refusingFocus_ = false;
    return;
  }
  HintTextView::focusInEvent(event);
  if (delegate_) delegate_->textViewDidBeginEditing(this);
}

void ChatInputTextView::focusOutEvent(QFocusEvent *event) {
  HintTextView::focusOutEvent(event);
  if (delegate_ && !refusingFocus_) delegate_->textViewDidEndEditing(this);
}

// Returns whether the edit may go on; without a delegate it may. The cursor is a copy, so
// stretching its selection does not move the visible one. Backspace at the end of "abc" asks about
// location 2, length 1; at the very start nothing can be selected and the length is 0.
bool ChatInputTextView::askChange(const QString &replacement, int eraseDirection) {
  if (!delegate_) return true;
  QTextCursor c = textCursor();
  // An erase without a selection takes the character before (backspace) or
  // after (delete) the cursor, as the key will.
  if (eraseDirection != 0 && !c.hasSelection())
    c.movePosition(eraseDirection < 0 ? QTextCursor::PreviousCharacter : QTextCursor::NextCharacter,
                   QTextCursor::KeepAnchor);
  return delegate_->textViewShouldChangeTextInRangeReplacementText(this, c.selectionStart(),
                                                                  c.selectionEnd() - c.selectionStart(), replacement);
}

void ChatInputTextView::keyPressEvent(QKeyEvent *event) {
  const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const bool shifted = event->modifiers() & Qt::ShiftModifier;
  // A plain Return is asked about twice: here as a send key, and, if let through, below as the
  // insertion of "\n".
  if (isReturn && !shifted && delegate_ && !delegate_->textViewShouldReturn(this)) {
    event->accept();
    return;
  }
  QString typed = event->text();
  if (isReturn) typed = QStringLiteral("\n");
  const bool erases = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
  // Backspace and Delete can carry control characters as their text; the isPrint test keeps those
  // from counting as insertions. A paste key is left out of the question below because
  // insertFromMimeData asks with the real text.
  const bool inserts = !typed.isEmpty() && (typed == QLatin1String("\n") || typed.at(0).isPrint());
  const int eraseDirection = !erases ? 0 : event->key() == Qt::Key_Backspace ? -1 : 1;
  if ((inserts || erases) && !event->matches(QKeySequence::Paste) &&
      !askChange(inserts ? typed : QString(), inserts ? 0 : eraseDirection)) {
    event->accept();
    return;
  }
  if (isReturn && shifted) {
    // The editor would put a line separator in; the text keeps plain "\n" breaks.
    QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, QStringLiteral("\r"),
                    event->isAutoRepeat(), ushort(event->count()));
    HintTextView::keyPressEvent(&plain);
    // The base class saw only the copy, so its verdict is carried back to the event Qt is
    // delivering.
    event->setAccepted(plain.isAccepted());
    return;
  }
  HintTextView::keyPressEvent(event);
}

void ChatInputTextView::inputMethodEvent(QInputMethodEvent *event) {
  // Text still being composed has an empty commit string and passes without a question; only the
  // committed text is a change to ask about.
  if (!event->commitString().isEmpty() && !askChange(event->commitString())) {
    event->accept();
    return;
  }
  HintTextView::inputMethodEvent(event);
}

void ChatInputTextView::insertFromMimeData(const QMimeData *source) {
  // The whole pasted text is one replacement of the selection, so a refusal drops all of it.
  if (source && source->hasText() && !askChange(source->text())) return;
  HintTextView::insertFromMimeData(source);
}

// Only the width of `size` matters. A width of 100 leaves 90 for the text, and widths under 10 are
// held at 0.
QSizeF ChatInputTextView::sizeThatFits(const QSizeF &size) const {
  const double textWidth = std::max(0.0, size.width() - 2 * kTextInsetHorizontal);
  double textHeight = 0;
  if (std::abs(document()->textWidth() - textWidth) < 0.5) {
    // The view's own layout is kept up to date as the member types.
    textHeight = document()->documentLayout()->documentSize().height();
  } else {
    // Another width is tried on a separate document, so the visible layout and scroll position
    // stay put. It needs the same font and margin to break lines as the view would.
    QTextDocument scratch;
    scratch.setDefaultFont(font());
    scratch.setDocumentMargin(document()->documentMargin());
    scratch.setPlainText(toPlainText());
    scratch.setTextWidth(textWidth);
    textHeight = scratch.documentLayout()->documentSize().height();
  }
  return {size.width(), textHeight + 2 * kTextInsetVertical};
}

QSizeF ChatInputTextView::contentSize() const {
  return {double(width()), document()->documentLayout()->documentSize().height() + 2 * kTextInsetVertical};
}

QPointF ChatInputTextView::contentOffset() const {
  return {double(horizontalScrollBar()->value()), double(verticalScrollBar()->value())};
}

void ChatInputTextView::setContentOffset(const QPointF &offset, bool animated) {
  // An animation still running would keep writing to the bar and undo the new position.
  ui::ViewAnimator::cancel(scrollAnimation_);
  QScrollBar *bar = verticalScrollBar();
  // The target is held to the bar's range before animating: with a maximum of 80, a request for
  // 120 glides to 80 and does not stop early. The horizontal offset is set at once even when
  // animated.
  const int to = std::clamp(int(std::lround(offset.y())), bar->minimum(), bar->maximum());
  horizontalScrollBar()->setValue(int(std::lround(offset.x())));
  if (!animated) {
    bar->setValue(to);
    return;
  }
  const int from = bar->value();
  scrollAnimation_ = ui::ViewAnimator::animate(this, 0.3, [bar, from, to](double t) {
    bar->setValue(from + int(std::lround((to - from) * t)));
  });
}
