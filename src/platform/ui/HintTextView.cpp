/*
 * Hands the plain text to the listener, if one is set, on each textChanged signal, and uses Qt's
 * placeholder as the hint, which therefore stays out of that text.
 */
#include "HintTextView.h"

HintTextView::HintTextView(QWidget *parent) : QTextEdit(parent) {
  setAcceptRichText(false);
  connect(this, &QTextEdit::textChanged, this, &HintTextView::textViewDidChange);
}

HintTextView::HintTextView(const QRect &frame, QWidget *parent) : HintTextView(parent) { setGeometry(frame); }

bool HintTextView::isShowingHint() const { return document()->isEmpty() && !placeholderText().isEmpty(); }

void HintTextView::textViewDidChange() {
  if (delegate1_) delegate1_->textviewChanged(toPlainText());
}
