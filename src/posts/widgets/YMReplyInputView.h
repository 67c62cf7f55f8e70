#pragma once
// The bar in which a member writes a comment or a reply to a status post. It
// dims its owner's view, rides up with the keyboard, grows with its text
// from 44 up to 78 points, and hands the text (at most 120 characters, cut
// there at every change and said) back with the number its owner chose. Closing asks the owner to remove it.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

struct Notification;

// The owner of a comment bar. Not owned by the bar.
class InputDelegate {
 public:
  virtual ~InputDelegate() = default;
  virtual void YMReplyInputWithReply(const QString &replyText, int appendTag) {}
  // The bar has closed; the owner removes it (deleteLater).
  virtual void destorySelf() {}
};

class YMReplyInputView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxLength = 120;
  static constexpr int kMaxHeight = 78;
  static constexpr int kGrowLimit = 140;
  static constexpr double kGrowSeconds = 0.1;
  static constexpr double kDimAlpha = 0.6;
  static constexpr const char *kTooLongMessage = "最多120字啦";
  static constexpr const char *kSendWord = "zzybqkdpfkrxsn";

  // frame: full width, 44 high, at the bottom of aboveView, where the bar
  // puts its dimming layer. The bar opens at once.
  YMReplyInputView(const QRect &frame, QWidget *aboveView, QWidget *parent = nullptr);
  // The bar inside aboveView, at its bottom: it lives and dies with the page
  // (made without a parent it would open as a window of its own).
  static YMReplyInputView *initWithFrame(const QRect &frame, QWidget *aboveView) {
    return new YMReplyInputView(frame, aboveView, aboveView);
  }
  ~YMReplyInputView() override;

  double topGap() const { return topGap_; }
  double keyboardAnimationDuration() const { return keyboardAnimationDuration_; }
  int keyboardAnimationCurve() const { return keyboardAnimationCurve_; }
  double keyboardHeight() const { return keyboardHeight_; }
  int inputHeightWithShadow() const { return inputHeightWithShadow_; }
  bool autoResizeOnKeyboardVisibilityChanged() const { return follow_; }
  QWidget *tapView() const { return tapView_; }
  QTextEdit *textView() const { return textView_; }
  QLineEdit *textViewBackgroundView() const { return textViewBackgroundView_; }
  QLabel *lblPlaceholder() const { return lblPlaceholder_; }
  QPushButton *sendButton() const { return sendButton_; }
  // An owner that is an object is watched: once it is gone the bar tells
  // nobody.
  InputDelegate *delegate() const { return delegateObject_ && !delegateGuard_ ? nullptr : delegate_; }
  void setDelegate(InputDelegate *delegate);
  int replyTag() const { return replyTag_; }
  void setReplyTag(int tag) { replyTag_ = tag; }

  QString text() const;
  void setText(const QString &text);
  void setPlaceholder(const QString &text);
  void fitText();
  void showCommentView();
  void disappear();
  bool resignFirstResponder();
  // The bar's frame without the keyboard's lift.
  QRect restingFrame() const { return frame_; }
  // The page the bar sits in is now `page` large: the bar spans its width at
  // its bottom, as high as its text asks, and the veil covers the page.
  void fitPage(const QSize &page);

  // Asked before a change of the text (from, to, inserted); false refuses it.
  bool shouldChangeText(int from, int to, const QString &inserted);
  void sendAction();

 protected:
  bool event(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void showEvent(QShowEvent *event) override;

 private:
  void layoutSubviews();
  void setHeightForText(const QString &text, bool animated);
  void applyFrame();
  void observeKeyboard(bool on);
  void readKeyboard(const Notification &n);
  void raiseBar();
  void lowerBar();
  void moveTo(double translation);
  void updateHint();

  double topGap_ = 8;
  double keyboardAnimationDuration_ = 0.4;
  int keyboardAnimationCurve_ = 0;
  double keyboardHeight_ = 216;
  int inputHeightWithShadow_ = 44;
  bool follow_ = false;
  bool wantsFocus_ = false;
  QRect frame_;
  double translation_ = 0;
  quint64 moveAnimation_ = 0;
  quint64 growAnimation_ = 0;
  QPointer<QWidget> tapView_;
  QPointer<QWidget> inputBackgroundView_;
  QPointer<QLineEdit> textViewBackgroundView_;
  QPointer<QTextEdit> textView_;
  QPointer<QLabel> lblPlaceholder_;
  QPointer<QPushButton> sendButton_;
  InputDelegate *delegate_ = nullptr;
  bool delegateObject_ = false;
  QPointer<QObject> delegateGuard_;
  int replyTag_ = 0;
};
