/*
 * Keeps the hint in the same document as typed text, so content and palette colour together tell
 * the two apart. Focus changes post notices to the shared center, whose handlers set the editing
 * flag and swap hint and text. Both the hint and real text are written through showText, which
 * sets colour and content together.
 */
#include "EMTextView.h"

#include <QPalette>

#include "NotificationCenter.h"

EMTextView::EMTextView(const QRect &frame, QWidget *parent) : QTextEdit(parent) {
  setGeometry(frame);
  setAcceptRichText(false);
  showText(QString(), contentColor_);
  // The view hears its own editing notices, as other observers would.
  auto &center = NotificationCenter::defaultCenter();
  center.addObserver(this, kDidBeginEditingNotification, [this](const Notification &n) {
    // The center is shared, so a notice posted by another text view must be passed over.
    if (n.object == this) didBeginEditing();
  });
  center.addObserver(this, kDidEndEditingNotification, [this](const Notification &n) {
    if (n.object == this) didEndEditing();
  });
}

// The observers' lambdas hold this, so they must not outlive the view.
EMTextView::~EMTextView() { NotificationCenter::defaultCenter().removeObserver(this); }

void EMTextView::showText(const QString &text, const QColor &color) {
  QPalette pal = palette();
  pal.setColor(QPalette::Text, color);
  setPalette(pal);
  // Equal text is not set again, as setPlainText would reset the cursor and the undo history.
  if (toPlainText() != text) setPlainText(text);
}

QColor EMTextView::shownColor() const { return palette().color(QPalette::Text); }

bool EMTextView::isShowingPlaceholder() const {
  // Typed text that equals the hint but is drawn in a different content colour still counts as
  // text.
  return !placeholder_.isEmpty() && toPlainText() == placeholder_ && shownColor() == placeholderColor_;
}

QString EMTextView::text() const { return isShowingPlaceholder() ? QString() : toPlainText(); }

void EMTextView::setText(const QString &text) {
  if (text.isEmpty()) return;
  showText(text, contentColor_);
}

void EMTextView::setTextColor(const QColor &color) {
  contentColor_ = color;
  if (!isShowingPlaceholder()) showText(toPlainText(), color);
}

void EMTextView::setPlaceholder(const QString &placeholder) {
  const bool wasShowing = isShowingPlaceholder();
  placeholder_ = placeholder;
  // The old hint must go first; checked against the new placeholder_ it would pass for real text.
  if (wasShowing) showText(QString(), contentColor_);
  applyEndOfEditingRule();
}

void EMTextView::focusInEvent(QFocusEvent *event) {
  QTextEdit::focusInEvent(event);
  NotificationCenter::defaultCenter().postNotificationName(kDidBeginEditingNotification, this);
}

void EMTextView::focusOutEvent(QFocusEvent *event) {
  QTextEdit::focusOutEvent(event);
  NotificationCenter::defaultCenter().postNotificationName(kDidEndEditingNotification, this);
}

void EMTextView::didBeginEditing() {
  editing_ = true;
  if (toPlainText() == placeholder_ && shownColor() == placeholderColor_) showText(QString(), contentColor_);
}

void EMTextView::didEndEditing() {
  editing_ = false;
  applyEndOfEditingRule();
}

void EMTextView::applyEndOfEditingRule() {
  if (toPlainText().isEmpty() && !placeholder_.isEmpty()) showText(placeholder_, placeholderColor_);
}
