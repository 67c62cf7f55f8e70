#pragma once
// The bubbles that draw one chat message's body inside its cell: a
// stretchable background for the side, a size from the content, taps sent
// as router events, and the burn-after-reading countdown.
#include <QFont>
#include <QList>
#include <QPointer>
#include <QRegularExpression>
#include <QTextLayout>
#include <QWidget>
#include <memory>

#include "MessageModel.h"

class QLabel;
class QPushButton;
class RepeatingTimer;
namespace Dispatch {
class SerialQueue;
}
namespace ui {
class ImageView;
class StretchImageView;
}  // namespace ui

inline constexpr char kRouterEventTextURLTapEventName[] = "kRouterEventTextURLTapEventName";
inline constexpr char kRouterEventMenuTapEventName[] = "kRouterEventMenuTapEventName";
inline constexpr char kRouterEventChatCellTHJFTapEventName[] = "kRouterEventChatCellTHJFTapEventName";
inline constexpr char kRouterEventImageBubbleTapEventName[] = "kRouterEventImageBubbleTapEventName";
inline constexpr char kRouterEventChatCellVideoTapEventName[] = "kRouterEventChatCellVideoTapEventName";
inline constexpr char kRouterEventLocationBubbleTapEventName[] = "kRouterEventLocationBubbleTapEventName";
inline constexpr char kRouterEventAudioBubbleTapEventName[] = "kRouterEventAudioBubbleTapEventName";
inline constexpr char kRouterEventChatCellBubbleTapEventName[] = "kRouterEventChatCellBubbleTapEventName";

// Links and phone numbers in a text, standing in for the phone's data detector.
struct ChatTextMatch {
  enum class Kind { Link, PhoneNumber, MenuItem };
  Kind kind = Kind::Link;
  int start = 0;
  int length = 0;
  QString text;  // the matched text, the phone number or the menu item
  QUrl url;      // links only
  bool contains(int index) const { return start < index && index < start + length; }
};

class ChatLinkDetector {
 public:
  ChatLinkDetector();
  QList<ChatTextMatch> matches(const QString &text) const;

 private:
  QRegularExpression pattern_;
};

class EMChatBaseBubbleViewDelegate {
 public:
  virtual ~EMChatBaseBubbleViewDelegate() = default;
  virtual void shouldDeleteWithModel(const MessageModelPtr &model) = 0;
};

// The badge and its countdown's remaining seconds, kept under the message id.
struct BurnCountdown {
  static QString storedValue(const QString &messageId);
  static void store(const QString &messageId, const QString &value);
  // What a bubble shows first: "10" unless a value of 0 or more is stored.
  static QString startValue(const QString &messageId);
  // The leading integer of a text ("5x" is 5, "x" is 0), as the badge is read.
  static qint64 integerValue(const QString &text);
  // The message went: its value goes too.
  static void forget(const QString &messageId);
};

class EMChatBaseBubbleView : public QWidget {
  Q_OBJECT
 public:
  explicit EMChatBaseBubbleView(QWidget *parent = nullptr);
  ~EMChatBaseBubbleView() override;

  static double heightForBubbleWithObject(const MessageModelPtr &) { return 30; }
  virtual QSizeF sizeThatFits(const QSizeF &size) const;
  void sizeToFit();
  virtual void setModel(const MessageModelPtr &model);
  MessageModelPtr model() const { return model_; }
  virtual void bubbleViewPressed(const QPoint &point);

  ui::StretchImageView *backImageView() const { return backImageView_; }
  QLabel *numberLabel() const { return numberLabel_; }
  EMChatBaseBubbleViewDelegate *delegate() const { return delegate_; }
  void setDelegate(EMChatBaseBubbleViewDelegate *d) { delegate_ = d; }
  void pauseTimer();
  void continueTimer();
  bool countdownRunning() const;

  // Where text, cover, image and location lay out their content.
  QRect contentRect() const;
  bool isOwn() const { return model_ && model_->isSender; }

 protected:
  virtual void layoutSubviews();
  void resizeEvent(QResizeEvent *event) override;
  void moveEvent(QMoveEvent *event) override;
  void changeEvent(QEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  // Marks drawn across the bubble's edge (the countdown badge, the voice
  // dot) live in the bubble's parent, the cell's content view, so the bubble
  // does not cut them; taps go through them to the bubble.
  void addEdgeMark(QWidget *mark);
  // Places a mark at a rectangle in the bubble's own coordinates.
  void placeEdgeMark(QWidget *mark, const QRect &inBubble);
  void mouseReleaseEvent(QMouseEvent *event) override;
  void sendEvent(const char *name, QVariantMap userInfo = {});

 private:
  // A fresh countdown ticks at once; one carried on from a stored value
  // (a bubble made again by a reload) waits its second first.
  void startCountdown(bool tickAtOnce);
  void countdownTick();

  MessageModelPtr model_;
  ui::StretchImageView *backImageView_ = nullptr;
  QLabel *numberLabel_ = nullptr;
  EMChatBaseBubbleViewDelegate *delegate_ = nullptr;
  struct EdgeMark {
    QPointer<QWidget> widget;
    QRect inBubble;
  };
  QList<EdgeMark> edgeMarks_;
  void applyEdgeMark(const EdgeMark &mark);
  std::unique_ptr<Dispatch::SerialQueue> timerQueue_;
  std::unique_ptr<RepeatingTimer> timer_;
  bool pressed_ = false;
};

// Draws text with ranges in colour and answers the character under a point.
class ChatTextLabel : public QWidget {
 public:
  explicit ChatTextLabel(QWidget *parent = nullptr);
  void setText(const QString &text, const QList<QTextLayout::FormatRange> &formats);
  QString text() const { return text_; }
  QList<QTextLayout::FormatRange> formats() const { return formats_; }
  // -1 when no line holds the point (label coordinates).
  int characterIndexAt(const QPointF &point) const;
  // Where character i is drawn, for tests and menus.
  QPointF pointOfCharacter(int i) const;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  void layoutText(QTextLayout &layout) const;
  QString text_;
  QList<QTextLayout::FormatRange> formats_;
};

class EMChatTextBubbleView : public EMChatBaseBubbleView {
  Q_OBJECT
 public:
  explicit EMChatTextBubbleView(QWidget *parent = nullptr);
  static QFont textLabelFont();
  static double lineSpacing() { return 0; }
  static int textLabelLineBreakModel() { return 1; }
  static double heightForBubbleWithObject(const MessageModelPtr &model);
  QSizeF sizeThatFits(const QSizeF &size) const override;
  void setModel(const MessageModelPtr &model) override;
  void bubbleViewPressed(const QPoint &point) override;
  ChatTextLabel *textLabel() const { return textLabel_; }
  QList<ChatTextMatch> matches() const { return matches_; }
  // The point over character i in bubble coordinates.
  QPoint pointOfCharacter(int i) const;

 protected:
  void layoutSubviews() override;
  void highlightLinksWithIndex(int index);
  static QSizeF textSize(const QString &text);

  ChatTextLabel *textLabel_ = nullptr;
  ChatLinkDetector detector_;
  QList<ChatTextMatch> matches_;
};

class EMRobotChatTextBubbleView : public EMChatTextBubbleView {
  Q_OBJECT
 public:
  explicit EMRobotChatTextBubbleView(QWidget *parent = nullptr);
  void setModel(const MessageModelPtr &model) override;
};

class EMChatTextYHJFBubbleView : public EMChatBaseBubbleView {
  Q_OBJECT
 public:
  explicit EMChatTextYHJFBubbleView(QWidget *parent = nullptr);
  static double heightForBubbleWithObject(const MessageModelPtr &) { return 35; }
  QSizeF sizeThatFits(const QSizeF &) const override { return {150, 35}; }
  void bubbleViewPressed(const QPoint &point) override;
  QPushButton *YHJFButton() const { return button_; }

 protected:
  void layoutSubviews() override;

 private:
  QPushButton *button_ = nullptr;
};

class EMChatImageBubbleView : public EMChatBaseBubbleView {
  Q_OBJECT
 public:
  explicit EMChatImageBubbleView(QWidget *parent = nullptr);
  static double heightForBubbleWithObject(const MessageModelPtr &model);
  QSizeF sizeThatFits(const QSizeF &size) const override;
  void setModel(const MessageModelPtr &model) override;
  void bubbleViewPressed(const QPoint &point) override;
  ui::ImageView *imageView() const { return imageView_; }

 protected:
  void layoutSubviews() override;
  ui::ImageView *imageView_ = nullptr;
};

class EMChatVideoBubbleView : public EMChatImageBubbleView {
  Q_OBJECT
 public:
  explicit EMChatVideoBubbleView(QWidget *parent = nullptr);
  QPushButton *videoPlayButton() const { return playButton_; }

 protected:
  void layoutSubviews() override;

 private:
  QPushButton *playButton_ = nullptr;
};

class EMChatLocationBubbleView : public EMChatBaseBubbleView {
  Q_OBJECT
 public:
  explicit EMChatLocationBubbleView(QWidget *parent = nullptr);
  static double heightForBubbleWithObject(const MessageModelPtr &) { return 111; }
  static QFont addressFont();
  QSizeF sizeThatFits(const QSizeF &size) const override;
  void setModel(const MessageModelPtr &model) override;
  void bubbleViewPressed(const QPoint &point) override;
  ui::StretchImageView *locationImageView() const { return locationImageView_; }
  QLabel *addressLabel() const { return addressLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  ui::StretchImageView *locationImageView_ = nullptr;
  QLabel *addressLabel_ = nullptr;
  QWidget *addressBand_ = nullptr;
};

class EMChatAudioBubbleView : public EMChatBaseBubbleView {
  Q_OBJECT
 public:
  explicit EMChatAudioBubbleView(QWidget *parent = nullptr);
  ~EMChatAudioBubbleView() override;
  static double heightForBubbleWithObject(const MessageModelPtr &) { return 41; }
  QSizeF sizeThatFits(const QSizeF &) const override { return {81, 41}; }
  void setModel(const MessageModelPtr &model) override;
  void bubbleViewPressed(const QPoint &point) override;
  QLabel *animationImageView() const { return animationView_; }
  QLabel *timeLabel() const { return timeLabel_; }
  QLabel *unreadDot() const { return dot_; }
  bool isAnimating() const;
  int animationFrame() const { return frame_; }

 protected:
  void layoutSubviews() override;

 private:
  void updateAnimation();
  QLabel *animationView_ = nullptr;
  QLabel *timeLabel_ = nullptr;
  QLabel *dot_ = nullptr;
  QList<QImage> senderFrames_, receiverFrames_;
  std::unique_ptr<RepeatingTimer> animation_;
  int frame_ = 0;
};
