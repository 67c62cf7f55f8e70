/*
 * Runs an edit box that holds either the owner's hint in grey or the member's text in black, with
 * showingHint_ telling which. The setters and the focus events settle that flag; they and a change
 * of width then go through showText, which replaces the content and styles it again. text() goes
 * by the flag alone, so flag and content must change together.
 */
#include "LetterMainMessageCell.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QTextBlockFormat>
#include <QTextCursor>

#include "Screen.h"

LetterMainMessageCell::LetterMainMessageCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent),
      letterMainMessageTV_(new QTextEdit(contentView())),
      lineLabel_(new QLabel(contentView())) {
  setSelectionStyle(SelectionStyle::None);
  letterMainMessageTV_->setAcceptRichText(false);
  letterMainMessageTV_->setFrameShape(QFrame::NoFrame);
  letterMainMessageTV_->installEventFilter(this);
  lineLabel_->setStyleSheet(QStringLiteral("background:rgb(222,222,222);"));
  showText(QString(), Qt::gray);
}

double LetterMainMessageCell::cellHeight(double width) { return 120 * ui::Screen::scaledFor(width); }

QTextBlockFormat LetterMainMessageCell::paragraphFormat(const QFont &font, double width) {
  QTextBlockFormat block;
  block.setTextIndent(24 * ui::Screen::scaledFor(width));
  block.setAlignment(Qt::AlignJustify);
  // Only a font taller than the limit gets a fixed height: a spacing of 72 is cut to 60, while 20
  // keeps its natural lines.
  if (QFontMetricsF(font).lineSpacing() > kMaxLineHeight)
    block.setLineHeight(kMaxLineHeight, QTextBlockFormat::FixedHeight);
  return block;
}

void LetterMainMessageCell::showText(const QString &text, const QColor &color) {
  QTextEdit *tv = letterMainMessageTV_;
  // Listeners on the box's signals hear nothing of text put in by code, so a hint never looks like
  // typing.
  const QSignalBlocker quiet(tv);
  tv->setPlainText(text);
  const QTextBlockFormat block = paragraphFormat(tv->font(), width());
  QTextCharFormat chars;
  chars.setForeground(color);
  QTextCursor cursor(tv->document());
  cursor.select(QTextCursor::Document);
  cursor.mergeBlockFormat(block);
  cursor.mergeCharFormat(chars);
  // An empty document has no characters to colour; this carries the colour to what is typed next.
  tv->setCurrentCharFormat(chars);
  tv->moveCursor(QTextCursor::End);
}

void LetterMainMessageCell::setPlaceholderString(const QString &hint) {
  placeholderString_ = hint;
  if (showingHint_ || letterMainMessageTV_->toPlainText().isEmpty()) {
    showingHint_ = true;
    showText(hint, Qt::gray);
  } else {
    showText(letterMainMessageTV_->toPlainText(), Qt::black);
  }
}

void LetterMainMessageCell::setTVTextString(const QString &text) {
  showingHint_ = false;
  showText(text, Qt::black);
  // An empty body gets the hint back only out of focus; during editing the box stays blank until
  // FocusOut restores it.
  if (text.isEmpty() && !letterMainMessageTV_->hasFocus()) setPlaceholderString(placeholderString_);
}

QString LetterMainMessageCell::text() const {
  return showingHint_ ? QString() : letterMainMessageTV_->toPlainText();
}

bool LetterMainMessageCell::eventFilter(QObject *watched, QEvent *event) {
  if (watched == letterMainMessageTV_) {
    if (event->type() == QEvent::FocusIn) {
      if (delegate_) delegate_->inputMessageShouldEditingWithIndex(index_);
      if (showingHint_) {
        showingHint_ = false;
        showText(QString(), Qt::black);
      }
      if (delegate_) delegate_->textViewDidBeginEditing();
    } else if (event->type() == QEvent::FocusOut) {
      // Read before the hint returns; an empty text is reported to the delegate as well.
      const QString written = text();
      if (written.isEmpty()) {
        showingHint_ = true;
        showText(placeholderString_, Qt::gray);
      }
      if (delegate_) delegate_->textviewDidEndEditingWithString(written, index_);
    }
  }
  return ui::TableViewCell::eventFilter(watched, event);
}

void LetterMainMessageCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // The body across the row's width, in a text size and indent for it.
  const double w = width();
  // Showing the text again resets the content and moves the cursor to the end, so it runs only
  // when update() returns true, not on every layout.
  if (textFor_.update(w)) {
    QFont f = letterMainMessageTV_->font();
    f.setPixelSize(qMax(1, qRound(12 * ui::Screen::scaledFor(w))));
    letterMainMessageTV_->setFont(f);
    letterMainMessageTV_->document()->setDefaultFont(f);
    // The text again in the new size, in the colour it has.
    const QString text = letterMainMessageTV_->toPlainText();
    showText(text, showingHint_ ? QColor(Qt::gray) : QColor(Qt::black));
  }
  letterMainMessageTV_->setGeometry(10, 0, qRound(w - 20), height() - 1);
  lineLabel_->setGeometry(0, height() - 1, qRound(w), 1);
}
