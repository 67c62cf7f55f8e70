#pragma once
// The growing text input of a chat bar: a hint while empty, the size its text
// needs at a given width, and its content size and offset, with a delegate
// shaped like a phone text view's (asked before it takes the focus and before
// each typed or pasted change, told after).
#include <QColor>
#include <QPointF>
#include <QSizeF>

#include "HintTextView.h"

class ChatInputTextView;

// Not owned by the view; every operation has a default.
class ChatInputTextViewDelegate {
 public:
  virtual ~ChatInputTextViewDelegate() = default;
  virtual bool textViewShouldBeginEditing(ChatInputTextView *) { return true; }
  virtual void textViewDidBeginEditing(ChatInputTextView *) {}
  virtual void textViewDidEndEditing(ChatInputTextView *) {}
  // location and length in UTF-16 units of the text before the change.
  virtual bool textViewShouldChangeTextInRangeReplacementText(ChatInputTextView *, int location, int length,
                                                               const QString &text) {
    return true;
  }
  // Return pressed without Shift (a desktop keyboard's send key); false takes
  // the key, true lets it break the line. Shift+Return always breaks the line.
  virtual bool textViewShouldReturn(ChatInputTextView *) { return true; }
  // After a change by the member (typing, deleting, pasting), not after setText.
  virtual void textViewDidChange(ChatInputTextView *) {}
};

class ChatInputTextView : public HintTextView {
  Q_OBJECT
 public:
  // Blank space between the frame and the text, on each side.
  static constexpr double kTextInsetVertical = 8.0;
  static constexpr double kTextInsetHorizontal = 5.0;

  explicit ChatInputTextView(const QRect &frame, QWidget *parent = nullptr);

  // A rounded line along the frame, drawn in the blank space around the text.
  void setBorder(const QColor &color, double width, double cornerRadius);

  QString placeHolder() const { return hintText(); }
  void setPlaceHolder(const QString &hint) { setHintText(hint); }

  QString text() const { return toPlainText(); }
  // A change made by the program: the delegate hears no textViewDidChange.
  void setText(const QString &text);

  ChatInputTextViewDelegate *delegate() const { return delegate_; }
  void setDelegate(ChatInputTextViewDelegate *delegate) { delegate_ = delegate; }

  // Takes or gives up the focus; false when the delegate refused it.
  bool becomeFirstResponder();
  void resignFirstResponder();
  bool isFirstResponder() const { return hasFocus(); }

  // The size the whole text needs when laid out `size.width()` wide.
  QSizeF sizeThatFits(const QSizeF &size) const;
  // The laid-out text with its insets, at the current width.
  QSizeF contentSize() const;
  QPointF contentOffset() const;
  void setContentOffset(const QPointF &offset, bool animated = false);

 protected:
  bool event(QEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void inputMethodEvent(QInputMethodEvent *event) override;
  void insertFromMimeData(const QMimeData *source) override;

 private:
  bool askChange(const QString &replacement, int eraseDirection = 0);
  void textDidChange();

  ChatInputTextViewDelegate *delegate_ = nullptr;
  bool programmatic_ = false;
  bool refusingFocus_ = false;
  quint64 scrollAnimation_ = 0;
  QColor borderColor_;
  double borderWidth_ = 0;
  double cornerRadius_ = 0;
};
