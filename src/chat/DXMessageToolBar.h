#pragma once
// The chat input bar: a row with the voice/keyboard toggle, a growing text
// input (a hold-to-talk button in voice mode), the emoji toggle and the more
// button that turns into send while there is text; below the row, room for
// one bottom area at a time (the keyboard, the emoji keyboard or the more
// panel). The bar grows upwards and tells its delegate every new height and
// every intent of the member.
#include <QImage>
#include <QPointer>
#include <QWidget>

#include "ChatInputTextView.h"
#include "DXFaceView.h"
#include "EmojiKeyboard.h"

struct Notification;
class DXRecordView;
namespace ui {
class Button;
class StretchImageView;
}  // namespace ui

// Not owned by the bar. Only didChangeFrameToHeight is required; the other
// messages do nothing unless overridden.
class DXMessageToolBarDelegate {
 public:
  virtual ~DXMessageToolBarDelegate() = default;
  virtual void didChangeFrameToHeight(double toHeight) = 0;
  virtual void didStyleChangeToRecord(bool changedToRecord) {}
  virtual void inputTextViewWillBeginEditing(ChatInputTextView *inputTextView) {}
  virtual void inputTextViewDidBeginEditing(ChatInputTextView *inputTextView) {}
  virtual void should_AT_SomeBody() {}
  virtual void didSendText(const QString &text) {}
  // A delegate that does not take texts answers false: the send button then
  // only flips its state and the text stays in the input.
  virtual bool respondsToDidSendText() const { return true; }
  virtual void didStartRecordingVoiceAction(QWidget *recordView) {}
  virtual void didDragOutsideAction(QWidget *recordView) {}
  virtual void didDragInsideAction(QWidget *recordView) {}
  virtual void didFinishRecoingVoiceAction(QWidget *recordView) {}
  virtual void didCancelRecordingVoiceAction(QWidget *recordView) {}
};

class DXMessageToolBar : public QWidget,
                         public ChatInputTextViewDelegate,
                         public EmojiKeyboardListener,
                         public DXFaceDelegate {
  Q_OBJECT
 public:
  // Tags of the row's buttons.
  static constexpr int kStyleChangeTag = 0;
  static constexpr int kFaceTag = 1;
  static constexpr int kMoreTag = 2;
  static constexpr int kSendTag = 66;
  static constexpr double kMinTextInputHeight = 36;
  static constexpr double kMaxTextInputHeightCap = 108;
  // UTF-16 units; a longer text is refused with kTooLongText.
  static constexpr int kMaxSendLength = 1500;
  static inline const QString kTooLongText = QStringLiteral("文本太长啦");

  // initWithFrame:withIsYHJF:; a height below defaultHeight() is raised to it.
  DXMessageToolBar(const QRect &frame, bool isYHJF, QWidget *parent = nullptr);
  ~DXMessageToolBar() override;

  static double defaultHeight() { return 46; }

  // Every frame's height is at least defaultHeight().
  void setFrame(const QRect &frame);
  QRect frame() const { return geometry(); }

  // Builds the controls the first time the bar goes into a parent view
  // (setParent and the constructor's parent both get here).
  void willMoveToSuperview(QWidget *newSuperview);
  // Ends editing, unselects the emoji and more buttons, hides the panel.
  bool endEditing(bool force);
  // The recorder was interrupted: the overlay stops and goes; the delegate is not told.
  void cancelTouchRecord();
  double getTextViewContentH(ChatInputTextView *textView) const;
  void willShowInputTextViewToHeight(double toHeight);

  DXMessageToolBarDelegate *delegate() const { return delegate_; }
  void setDelegate(DXMessageToolBarDelegate *delegate) { delegate_ = delegate; }
  ChatInputTextView *inputTextView() const { return inputTextView_; }
  QWidget *moreView() const { return moreView_; }
  // The bar owns the panel from here on.
  void setMoreView(QWidget *moreView);
  QWidget *faceView() const { return faceView_; }
  EmojiKeyboard *emojiView() const { return emojiView_; }
  QWidget *recordView() const { return recordView_; }
  ui::Button *recordButton() const { return recordButton_; }
  ui::Button *styleChangeButton() const { return styleChangeButton_; }
  ui::Button *moreButton() const { return moreButton_; }
  ui::Button *sendButton() const { return sendButton_; }
  ui::Button *faceButton() const { return faceButton_; }
  QWidget *toolbarView() const { return toolbarView_; }
  QWidget *activityButtomView() const { return activityButtomView_; }

  void setBackgroundImage(const QImage &image);
  void setToolbarBackgroundImage(const QImage &image);
  QImage backgroundImage() const { return backgroundImage_; }
  QImage toolbarBackgroundImage() const { return toolbarBackgroundImage_; }
  double maxTextInputViewHeight() const { return maxTextInputViewHeight_; }
  void setMaxTextInputViewHeight(double height);

  double previousTextViewContentHeight() const { return previousTextViewContentHeight_; }
  bool isYHJF() const { return isYHJF_; }
  bool isShowButtomView() const { return isShowButtomView_; }
  double version() const { return version_; }

  // ChatInputTextViewDelegate
  bool textViewShouldBeginEditing(ChatInputTextView *textView) override;
  void textViewDidBeginEditing(ChatInputTextView *textView) override;
  bool textViewShouldChangeTextInRangeReplacementText(ChatInputTextView *textView, int location, int length,
                                                       const QString &text) override;
  // The text-change steps: measure and apply the height, send or more button.
  void textViewDidChange(ChatInputTextView *textView) override;
  // Return sends as the send button does; Shift+Return breaks the line.
  bool textViewShouldReturn(ChatInputTextView *textView) override;

  // EmojiKeyboardListener
  void onEmojiPicked(const QString &emoji) override;
  void onDeletePressed() override;

  // DXFaceDelegate (the face panel no screen shows)
  void selectedFacialView(const QString &str, bool isDelete) override;
  void sendFace() override;

 protected:
  bool event(QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void setupConfigure();
  void setupSubviews();
  void layoutRow();
  void buttonAction(ui::Button *button);
  void willShowBottomHeight(double bottomHeight);
  void willShowBottomView(QWidget *bottomView);
  void keyboardWillChangeFrame(const Notification &notification);
  void recordButtonTouchDown();
  void recordButtonTouchUpOutside();
  void recordButtonTouchUpInside();
  void recordButtonDragOutside();
  void recordButtonDragInside();
  DXRecordView *recordOverlay() const;
  void removeRecordViewFromSuperview();
  // False when the text is too long (the alert is shown).
  bool sendTextFromInput();
  void setInputText(const QString &text);

  double previousTextViewContentHeight_ = 0;
  bool isYHJF_ = false;
  bool isShowButtomView_ = false;
  DXMessageToolBarDelegate *delegate_ = nullptr;
  ui::Button *recordButton_ = nullptr;
  QImage toolbarBackgroundImage_, backgroundImage_;
  QPointer<QWidget> moreView_;
  QPointer<QWidget> faceView_;
  EmojiKeyboard *emojiView_ = nullptr;
  QPointer<QWidget> recordView_;
  ChatInputTextView *inputTextView_ = nullptr;
  double maxTextInputViewHeight_ = 72;
  double version_ = 0;
  ui::StretchImageView *toolbarBackgroundImageView_ = nullptr;
  ui::StretchImageView *backgroundImageView_ = nullptr;
  QWidget *toolbarView_ = nullptr;
  ui::Button *styleChangeButton_ = nullptr;
  ui::Button *moreButton_ = nullptr;
  ui::Button *sendButton_ = nullptr;
  ui::Button *faceButton_ = nullptr;
  QPointer<QWidget> activityButtomView_;
  bool built_ = false;
};
