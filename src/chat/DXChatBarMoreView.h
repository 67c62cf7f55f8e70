#pragma once
// The more panel under the chat input row: labelled buttons for a picture,
// the position and the camera, and in one-to-one chats also voice and video
// calls, burn-after-reading and erasing the chat. It only reports presses.
#include <QWidget>

class QLabel;
namespace ui {
class Button;
}
class DXChatBarMoreView;

// Not owned by the panel; a message not overridden does nothing.
class DXChatBarMoreViewDelegate {
 public:
  virtual ~DXChatBarMoreViewDelegate() = default;
  virtual void moreViewPhotoAction(DXChatBarMoreView *moreView) {}
  virtual void moreViewLocationAction(DXChatBarMoreView *moreView) {}
  virtual void moreViewTakePicAction(DXChatBarMoreView *moreView) {}
  virtual void moreViewAudioCallAction(DXChatBarMoreView *moreView) {}
  virtual void moreViewVideoCallAction(DXChatBarMoreView *moreView) {}
  virtual void moreViewYHJFAction(DXChatBarMoreView *moreView) {}
  virtual void moreViewCleanAction(DXChatBarMoreView *moreView) {}
};

class DXChatBarMoreView : public QWidget {
  Q_OBJECT
 public:
  // Kinds of chat.
  static constexpr int kChatOneToOne = 0;
  static constexpr int kChatGroup = 1;
  static constexpr int kButtonSize = 50;
  static constexpr int kLabelHeight = 10;

  // initWithFrame:type:withIsYHYF:
  DXChatBarMoreView(const QRect &frame, int type, bool isYHYF, QWidget *parent = nullptr);

  bool isYHJF() const { return isYHJF_; }
  DXChatBarMoreViewDelegate *delegate() const { return delegate_; }
  void setDelegate(DXChatBarMoreViewDelegate *delegate) { delegate_ = delegate; }

  ui::Button *photoButton() const { return photoButton_; }
  ui::Button *takePicButton() const { return takePicButton_; }
  ui::Button *locationButton() const { return locationButton_; }
  ui::Button *videoButton() const { return videoButton_; }
  ui::Button *audioCallButton() const { return audioCallButton_; }
  ui::Button *videoCallButton() const { return videoCallButton_; }
  ui::Button *YHJFButton() const { return YHJFButton_; }
  // Every button in the order built, the erase button included.
  QList<ui::Button *> buttons() const { return buttons_; }
  // The caption under a button.
  QLabel *labelForButton(ui::Button *button) const;

  void photoAction();
  void locationAction();
  void takePicAction();
  void takeAudioCallAction();
  void takeVideoCallAction();
  void YHJFAction();
  void cleanAction();

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  void setupSubviewsForType(int type);
  // The button in column `column` (1 to 4) at `y`, its label under it.
  ui::Button *addButton(int column, double y, const QString &image, const QString &highlighted, const QString &text,
                        int labelExtraWidth, void (DXChatBarMoreView::*action)());
  // Puts each button in its column of the panel as wide as it is now.
  void placeButtons();

  bool isYHJF_ = false;
  DXChatBarMoreViewDelegate *delegate_ = nullptr;
  ui::Button *photoButton_ = nullptr;
  ui::Button *takePicButton_ = nullptr;
  ui::Button *locationButton_ = nullptr;
  ui::Button *videoButton_ = nullptr;
  ui::Button *audioCallButton_ = nullptr;
  ui::Button *videoCallButton_ = nullptr;
  ui::Button *YHJFButton_ = nullptr;
  QList<ui::Button *> buttons_;
  QList<QLabel *> labels_;
  QList<int> columns_;
  // Each caption's width as designed; its words may need more.
  QList<int> designWidths_;
};
