#pragma once
// The comment bar under a post's page: a text view that grows with its text
// (twice at most per editing, to four lines, then it scrolls), a send button
// and an emoji button. It sends nothing itself: the text goes to the
// delegate, and the page that owns the bar moves it with the keyboard, lays
// itself out again when the bar changes its height, and resets it after a
// send.
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include "Screen.h"

class QPushButton;
class QTextEdit;

class CircleShuoShuoFooterViewDelegate {
 public:
  virtual ~CircleShuoShuoFooterViewDelegate() = default;
  // Never sent by the bar; pages answer it for their own use.
  virtual void sendPLToBuildOwnerWithString(const QString &text) {}
  virtual void emojiBtnPressed() {}
  virtual void sendBtnPressedWithString(const QString &text) {}
};

class CircleShuoShuoFooterView : public QWidget {
  Q_OBJECT
 public:
  static const QString kFirstHint;   // "评论楼主"
  static const QString kEmptyHint;   // "说点什么吧！"

  // initWithFrame:
  explicit CircleShuoShuoFooterView(const QRect &frame = QRect(), QWidget *parent = nullptr);

  CircleShuoShuoFooterViewDelegate *delegate() const { return delegate_; }
  void setDelegate(CircleShuoShuoFooterViewDelegate *delegate) { delegate_ = delegate; }

  QTextEdit *PLTF() const { return PLTF_; }
  QPushButton *sendBtn() const { return sendBtn_; }
  QPushButton *emojiBtn() const { return emojiBtn_; }
  // The emoji button's background picture by name: "emoji" or "keyboard".
  QString emojiBackground() const { return emojiBackground_; }
  void setEmojiBackground(const QString &name);

  // Unset (null) until a user of the bar sets it.
  QString placeHolder() const { return placeHolder_; }
  // Keeps the hint, puts it into the text view in grey and lays out again.
  void setPlaceHolder(const QString &text);
  // The text view holds a grey hint, not the member's text.
  bool isShowingHint() const { return showingHint_; }
  // The longest comment the host takes, and the hint said when a change
  // (typing, a paste, a drop, an input method) would pass it: the text is
  // cut there. 0 (the default) sets no limit.
  void setMaxLength(int maxLength, const QString &tooLongHint);
  int maxLength() const { return maxLength_; }
  int times() const { return times_; }
  void setTimes(int times) { times_ = times; }
  double textViewHeight() const { return textViewHeight_; }

  // Lays the three views out inside the bar; the bar's frame stays.
  void setFrames();

  // Text view callbacks.
  void textViewDidBeginEditing();
  void textViewDidChange();
  void textViewDidEndEditing();
  bool textViewShouldChangeText(const QString &replacement) { return true; }

  // Button actions.
  void sendBtnPressed();
  void emojiBtnPressed();

  // The height of the text view's text (with a trailing "M", or "MM" once
  // grown) wrapped in the text view's width, at most kMaxLines lines.
  double measuredTextHeight() const;
  static constexpr int kMaxLines = 4;
  // The bar's height for its text as it stands: at least one line. Its page
  // gives the width it is about to give the bar (a resize measures first).
  double fittedHeight() const;
  double fittedHeight(double barWidth) const;
  // The bar's width for the text view: W - emoji right - 10 - 40s - 5.
  double textWidth() const;

 signals:
  // The bar grew or shrank with its text; its page lays itself out again.
  void heightChanged();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void setTextQuietly(const QString &text, bool grey);
  // Cuts what a change put past maxLength; true when it cut.
  bool holdLimit();
  double lineHeight(int lines, double barWidth) const;
  double textWidthFor(double barWidth) const;
  double measuredTextHeightFor(double barWidth) const;

  CircleShuoShuoFooterViewDelegate *delegate_ = nullptr;
  QTextEdit *PLTF_;
  // The text view as the event filter compares it, never cast.
  QObject *textObject_ = nullptr;
  QPushButton *emojiBtn_;
  QPushButton *sendBtn_;
  QString placeHolder_;
  QString emojiBackground_;
  int times_ = 0;
  int maxLength_ = 0;
  QString tooLongHint_;
  double textViewHeight_ = 0;
  // The width and growth the font and parts were set for.
  ui::LaidOutSize laidOut_;
  bool settingText_ = false;
  bool showingHint_ = false;
};
