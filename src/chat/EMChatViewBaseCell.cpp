/*
 * Builds the rows of a chat table, fills them and lays them out. A message cell's constructor
 * fixes the avatar's side and the bubble class from its first model. setMessageModel then puts a
 * row's message into those widgets and requests a layout, and layoutSubviews places them and turns
 * the send state into a spinner or a retry button. The static height functions repeat the bubble
 * choice without creating a cell, so the two must be changed together. Taps on the avatar and on
 * the retry button leave the cell as router events.
 */
#include "EMChatViewBaseCell.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <cmath>

#include "Dispatch.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "ResponderRouter.h"
#include "UIImageViewHeadImage.h"
#include "UILabelPrase.h"

namespace {

const QString kChatCellYHJFKey = QStringLiteral("isYHJF");

// A null model or message gives false, so a caller that got true may dereference both without
// another check.
bool chatCellExtrasContain(const MessageModelPtr &model, const QString &key) {
  return model && model->message && model->message->customFields().contains(key);
}

// The grey spinner of a message being sent.
class ChatCellSpinner : public QWidget {
 public:
  explicit ChatCellSpinner(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }
  void startAnimating() {
    // layoutSubviews calls this on each pass while a message is sending; the check leaves a
    // running timer alone.
    if (!timer_.isActive()) timer_.start(0.1, [this] {
        step_ = (step_ + 1) % 12;
        update();
      });
    show();
  }
  void stopAnimating() { timer_.stop(); }
  bool isAnimating() const { return timer_.isActive(); }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    const double r = std::min(width(), height()) / 2.0;
    for (int i = 0; i < 12; ++i) {
      QColor c(Qt::gray);
      // The tail of the spinner: the bar at i == step_ is the faintest and the one before it the
      // strongest. With step_ 3, bar 3 gets 0.25 and bar 2 gets 0.25 + 0.75 * 11 / 12 = 0.9375.
      // Adding 12 keeps the left side of % from going negative.
      c.setAlphaF(0.25 + 0.75 * double((i + 12 - step_) % 12) / 12.0);
      p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
      // In a 20 pixel square r is 10, so a bar runs from 4.5 to 9 and its round cap, 1 pixel more,
      // just reaches the edge.
      p.drawLine(QPointF(0, -r * 0.45), QPointF(0, -r * 0.9));
      p.rotate(30);
    }
  }

 private:
  RepeatingTimer timer_;
  int step_ = 0;
};

// The avatar with its thin half-white border, following the rounded corners.
class ChatCellAvatarView : public ui::ImageView {
 public:
  explicit ChatCellAvatarView(QWidget *parent) : ui::ImageView(parent) {}

 protected:
  void paintEvent(QPaintEvent *event) override {
    ui::ImageView::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 128), 1));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its outline, so the half pixel inset keeps the 1 pixel border wholly
    // inside the widget; at 50 wide the outline runs from 0.5 to 49.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius(), cornerRadius());
  }
};

}  // namespace

// ---------------------------------------------------------------- base cell

EMChatViewBaseCell::EMChatViewBaseCell(const MessageModelPtr &model, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier, parent) {
  // Decided once and not updated by setMessageModel, so a cell may be reused only for messages of
  // the same side. A null model counts as received.
  own_ = model && model->isSender;
  auto *avatar = new ChatCellAvatarView(contentView());
  headImageView_ = avatar;
  avatar->setGeometry(own_ ? width() - 55 : 5, 8, 50, 50);
  // The avatar is a plain label without a click signal; its taps are picked up in eventFilter.
  avatar->installEventFilter(this);
  nameLabel_ = new QLabel(contentView());
  QFont f = nameLabel_->font();
  f.setPixelSize(12);
  nameLabel_->setFont(f);
  nameLabel_->setStyleSheet(QStringLiteral("color: gray; background: transparent;"));
  nameLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  nameLabel_->hide();
  // During construction a virtual call can't reach a derived override, so each class names its own
  // version here and derived constructors do their own setup afterwards.
  EMChatViewBaseCell::setupSubviewsForMessageModel(model);
}

void EMChatViewBaseCell::setupSubviewsForMessageModel(const MessageModelPtr &) {
  headImageView_->move(own_ ? width() - 55 : 5, 8);
}

// Encodes what the constructor fixes, the side and the kind of bubble, so that dequeuing by this
// string finds a cell with fitting widgets. A received image gives "MessageCellReceiverImage"; a
// null model gives "MessageCellReceiver".
QString EMChatViewBaseCell::cellIdentifierForMessageModel(const MessageModelPtr &model) {
  QString id = QStringLiteral("MessageCell");
  id += model && model->isSender ? QStringLiteral("Sender") : QStringLiteral("Receiver");
  switch (model ? model->type : 0) {
    case 1: id += QStringLiteral("Text"); break;
    case 2: id += QStringLiteral("Image"); break;
    case 3: id += QStringLiteral("Video"); break;
    case 4: id += QStringLiteral("Location"); break;
    case 5: id += QStringLiteral("Audio"); break;
    default: break;
  }
  if (chatCellExtrasContain(model, kChatCellYHJFKey)) id += QStringLiteral("YHJF");
  return id;
}

void EMChatViewBaseCell::setMessageModel(const MessageModelPtr &model) {
  messageModel_ = model;
  // A reused cell may still show the name of its previous row; subclasses show it again after this
  // call where it is wanted.
  nameLabel_->hide();
  UIImageViewHeadImage::imageWithUsername(headImageView_, model ? model->username : QString(),
                                          ui::Image::named(QStringLiteral("moren")));
  setNeedsLayout();
}

void EMChatViewBaseCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // For an own message in a cell 320 wide the avatar lands at 320 - 50 - 5 = 265. This is
  // recomputed on each layout because the width may differ from the one at construction.
  headImageView_->move(own_ ? width() - headImageView_->width() - 5 : 5, 8);
  nameLabel_->adjustSize();
  // QRect::bottom() is top + height - 1, hence the extra 1 before the gap of 5: an avatar at 8 and
  // 50 high has bottom 57, and the name starts at 63.
  nameLabel_->setGeometry(15, headImageView_->geometry().bottom() + 1 + 5, 80, nameLabel_->height());
  if (bubbleView_) {
    // An own bubble is placed by its right edge, so its width must be settled before layout. The
    // 60 for received ones is the margin 5, the avatar 50 and a gap of 5.
    if (own_)
      bubbleView_->move(headImageView_->x() - 5 - bubbleView_->width(), headImageView_->y());
    else
      bubbleView_->move(60, headImageView_->y());
  }
}

void EMChatViewBaseCell::headImagePressed() {
  ResponderRouter::sendRouterEvent(this, QString::fromLatin1(kRouterEventChatHeadImageTapEventName),
                                   {{QStringLiteral("message"), QVariant::fromValue(messageModel_)}});
}

// Turns a press and release on the avatar into a tap. Both events are consumed, so they don't
// reach the avatar's own handlers, and a release after dragging outside its rectangle does
// nothing. The mouse button isn't checked.
bool EMChatViewBaseCell::eventFilter(QObject *watched, QEvent *event) {
  if (watched == headImageView_ && event->type() == QEvent::MouseButtonRelease) {
    auto *me = static_cast<QMouseEvent *>(event);
    if (headImageView_->rect().contains(me->position().toPoint())) headImagePressed();
    return true;
  }
  if (watched == headImageView_ && event->type() == QEvent::MouseButtonPress) return true;
  return ui::TableViewCell::eventFilter(watched, event);
}

// ---------------------------------------------------------------- message cell

EMChatViewCell::EMChatViewCell(const MessageModelPtr &model, const QString &reuseIdentifier, QWidget *parent)
    : EMChatViewBaseCell(model, reuseIdentifier, parent) {
  // The cast relies on the base constructor having stored a ChatCellAvatarView in this QLabel
  // pointer. Half the width, 25 of 50, makes the square avatar a circle.
  static_cast<ui::ImageView *>(headImageView_)->setCornerRadius(headImageView_->width() / 2.0);
  EMChatViewCell::setupSubviewsForMessageModel(model);
}

void EMChatViewCell::setupSubviewsForMessageModel(const MessageModelPtr &model) {
  EMChatViewBaseCell::setupSubviewsForMessageModel(model);
  // Only own messages show a send state. On received cells these four pointers stay null, which
  // layoutSubviews tests for. The button, spinner and label share one small square, and
  // layoutSubviews decides which of them is seen.
  if (own_) {
    activityView_ = new QWidget(contentView());
    activityView_->resize(20, 20);
    activityView_->hide();
    retryButton_ = new QPushButton(activityView_);
    retryButton_->setGeometry(0, 0, 20, 20);
    retryButton_->setFlat(true);
    retryButton_->setIcon(QIcon(QPixmap::fromImage(ui::Image::named(QStringLiteral("messageSendFail.png")))));
    retryButton_->setIconSize(QSize(20, 20));
    retryButton_->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    connect(retryButton_, &QPushButton::clicked, this, [this] { retryButtonPressed(); });
    auto *spinner = new ChatCellSpinner(activityView_);
    spinner->setGeometry(0, 0, 20, 20);
    spinner->hide();
    activtiy_ = spinner;
    hasRead_ = new QLabel(activityView_);
    QFont f = hasRead_->font();
    f.setPixelSize(12);
    hasRead_->setFont(f);
    hasRead_->setAlignment(Qt::AlignCenter);
    hasRead_->adjustSize();
    hasRead_->hide();
  }
  bubbleView_ = bubbleViewForMessageModel(model);
  // QWidget::setParent leaves the widget hidden; setMessageModel shows it once it has content and
  // a size. From here on the content view owns the bubble.
  if (bubbleView_) bubbleView_->setParent(contentView());
}

// Returns a bubble without a parent, which the caller must adopt, or null for an unknown type. The
// special bubble is used only while the message is unread; once read, the same message gets the
// bubble of its type.
EMChatBaseBubbleView *EMChatViewCell::bubbleViewForMessageModel(const MessageModelPtr &model) {
  EMChatBaseBubbleView *bubble = nullptr;
  if (chatCellExtrasContain(model, kChatCellYHJFKey) && !model->message->read()) {
    bubble = new EMChatTextYHJFBubbleView;
  } else {
    switch (model ? model->type : 0) {
      case 1: bubble = new EMChatTextBubbleView; break;
      case 2: bubble = new EMChatImageBubbleView; break;
      case 3: bubble = new EMChatVideoBubbleView; break;
      case 4: bubble = new EMChatLocationBubbleView; break;
      case 5: bubble = new EMChatAudioBubbleView; break;
      default: break;
    }
  }
  if (bubble) bubble->setDelegate(this);
  return bubble;
}

// Must test the same conditions in the same order as bubbleViewForMessageModel, or a row gets the
// height of another bubble. Unknown types have no bubble and count as 50.
double EMChatViewCell::bubbleViewHeightForMessageModel(const MessageModelPtr &model) {
  if (chatCellExtrasContain(model, kChatCellYHJFKey) && !model->message->read())
    return EMChatTextYHJFBubbleView::heightForBubbleWithObject(model);
  switch (model ? model->type : 0) {
    case 1: return EMChatTextBubbleView::heightForBubbleWithObject(model);
    case 2: return EMChatImageBubbleView::heightForBubbleWithObject(model);
    case 3: return EMChatVideoBubbleView::heightForBubbleWithObject(model);
    case 4: return EMChatLocationBubbleView::heightForBubbleWithObject(model);
    case 5: return EMChatAudioBubbleView::heightForBubbleWithObject(model);
    default: return 50;
  }
}

// The minimum leaves room for the avatar and, for others' messages in groups, the name below it. A
// bubble of 50 needs 75: a plain row becomes 75 + 8 = 83, while a group row from someone else
// takes the minimum, 80 + 8 = 88. Fractions of the bubble height are cut off.
double EMChatViewCell::tableViewHeightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &,
                                                        const MessageModelPtr &model) {
  const int bubble = int(bubbleViewHeightForMessageModel(model));
  const bool groupOther = model && !model->isSender && model->messageType != 0;
  const int minimum = groupOther ? 80 : 60;
  return std::max(minimum, bubble + 25) + 8;
}

void EMChatViewCell::setMessageModel(const MessageModelPtr &model) {
  EMChatViewBaseCell::setMessageModel(model);
  // For messageType 0 the name stays hidden, as the base call left it.
  if (model && model->messageType != 0) {
    UILabelPrase::setChatTextWithUsername(nameLabel_, model->username);
    nameLabel_->setVisible(!model->isSender);
  }
  if (bubbleView_) {
    bubbleView_->setModel(model);
    // Sizing follows setModel because the size depends on the content, and precedes the layout
    // because an own bubble's position depends on its width.
    bubbleView_->sizeToFit();
    bubbleView_->show();
  }
  setNeedsLayout();
}

void EMChatViewCell::layoutSubviews() {
  EMChatViewBaseCell::layoutSubviews();
  if (activityView_ && bubbleView_) {
    // QRect::center() rounds down, hence the 1: a bubble at 8 and 40 high has centre 27, so the
    // square starts at 18 and its middle falls on 28, the bubble's true middle.
    activityView_->setGeometry(bubbleView_->x() - 5 - 20, bubbleView_->geometry().center().y() + 1 - 10, 20, 20);
  }
  if (activityView_ && messageModel_) {
    auto *spinner = static_cast<ChatCellSpinner *>(activtiy_);
    // The state is read only here, so a status change on the model becomes visible with the next
    // layout pass, not by itself.
    switch (messageModel_->status()) {
      // A message still pending is offered for resending just like a failed one.
      case ImSendState::Pending:
      case ImSendState::Failed:
        activityView_->show();
        spinner->stopAnimating();
        spinner->hide();
        retryButton_->show();
        break;
      case ImSendState::Sending:
        activityView_->show();
        spinner->show();
        spinner->startAnimating();
        retryButton_->hide();
        break;
      case ImSendState::Delivered:
        spinner->stopAnimating();
        spinner->hide();
        retryButton_->hide();
        break;
      default:
        break;
    }
    // Kept as a plain flag because the spinner's class is local to this source file and the header
    // can't ask it.
    spinning_ = spinner->isAnimating();
  }
  if (hasRead_) hasRead_->hide();
}

// Passes on the cell's own model, not the one handed in by the bubble.
void EMChatViewCell::shouldDeleteWithModel(const MessageModelPtr &) {
  if (delegate_) delegate_->shouldDeleteCellModel(messageModel_);
}

// The cell travels as a QObject pointer, so a receiver has to take it out of the variant as
// QObject and cast it back.
void EMChatViewCell::retryButtonPressed() {
  ResponderRouter::sendRouterEvent(this, QString::fromLatin1(kResendButtonTapEventName),
                                   {{QString::fromLatin1(kShouldResendCell), QVariant::fromValue<QObject *>(this)}});
}

// ---------------------------------------------------------------- robot cell

EMRotbotChatViewCell::EMRotbotChatViewCell(const MessageModelPtr &model, const QString &reuseIdentifier,
                                           QWidget *parent)
    : EMChatViewCell(model, reuseIdentifier, parent) {
  // The bubble was chosen by the plain cell; the robot cell chooses its own.
  delete bubbleView_;
  // The object now has the robot type, so this virtual call reaches the robot override; the same
  // call inside the plain constructor could only reach the plain version.
  bubbleView_ = bubbleViewForMessageModel(model);
  if (bubbleView_) bubbleView_->setParent(contentView());
}

EMChatBaseBubbleView *EMRotbotChatViewCell::bubbleViewForMessageModel(const MessageModelPtr &model) {
  switch (model ? model->type : 0) {
    case 1: return new EMRobotChatTextBubbleView;
    case 2: return new EMChatImageBubbleView;
    case 3: return new EMChatVideoBubbleView;
    case 4: return new EMChatLocationBubbleView;
    case 5: return new EMChatAudioBubbleView;
    default: return nullptr;
  }
}

// Only text has a robot bubble of its own, so the other types can share the plain cell's heights.
double EMRotbotChatViewCell::bubbleViewHeightForMessageModel(const MessageModelPtr &model) {
  if (model && model->type == 1) return EMRobotChatTextBubbleView::heightForBubbleWithObject(model);
  return EMChatViewCell::bubbleViewHeightForMessageModel(model);
}

void EMRotbotChatViewCell::setMessageModel(const MessageModelPtr &model) {
  EMChatViewCell::setMessageModel(model);
  // Runs after the plain version, which has already written a name derived from the username; the
  // nickname replaces it.
  if (model && model->messageType != 0) nameLabel_->setText(model->nickName);
}

// ---------------------------------------------------------------- time cell

EMChatTimeCell::EMChatTimeCell(const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier, parent) {
  setBackgroundColor(Qt::transparent);
  setSelectionStyle(SelectionStyle::None);
  QFont f = textLabel()->font();
  f.setPixelSize(14);
  textLabel()->setFont(f);
  textLabel()->setAlignment(Qt::AlignCenter);
  textLabel()->setStyleSheet(QStringLiteral("color: gray; background: transparent;"));
}

void EMChatTimeCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // Set after the base layout so that it overrides the label's default place and the text is
  // centred over the whole row.
  textLabel()->setGeometry(contentView()->rect());
}

// ---------------------------------------------------------------- remark view

EMRemarkImageView::EMRemarkImageView(QWidget *parent) : QWidget(parent) {
  auto *avatar = new ui::ImageView(this);
  avatar->setCornerRadius(5);
  imageView_ = avatar;
  // A child of the avatar, not of this view, so its geometry is in the avatar's coordinates and it
  // moves with it.
  remarkLabel_ = new QLabel(avatar);
  remarkLabel_->setAlignment(Qt::AlignCenter);
  remarkLabel_->setWordWrap(true);
  QFont f = remarkLabel_->font();
  f.setPixelSize(10);
  remarkLabel_->setFont(f);
  remarkLabel_->setStyleSheet(QStringLiteral("color: white; background-color: rgba(77,77,77,128);"));
}

void EMRemarkImageView::setRemark(const QString &username) {
  UILabelPrase::setTextWithUsername(remarkLabel_, username);
  UIImageViewHeadImage::imageWithUsername(imageView_, username, ui::Image::named(QStringLiteral("moren")));
}

void EMRemarkImageView::setImage(const QImage &image) { static_cast<ui::ImageView *>(imageView_)->setImage(image); }

// The margins come from the height alone. At 60 by 60 the inset is 10, the avatar gets (5, 10, 50,
// 50), and the label, 50 / 3 = 16 high, starts at 50 - 16 = 34, flush with the avatar's lower
// edge.
void EMRemarkImageView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  const double inset = height() / 6.0;
  imageView_->setGeometry(int(inset / 2), int(inset), int(width() - inset), int(height() - inset));
  const int h = imageView_->height();
  remarkLabel_->setGeometry(0, h - h / 3, imageView_->width(), h / 3);
}
