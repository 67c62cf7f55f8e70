/*
 * Lays out captioned buttons in four columns and passes each press to a delegate. The constructor
 * sets the geometry before it builds the buttons, because their positions are computed from the
 * panel's width. addButton enters each button, its caption, the caption's design width and the
 * column in four parallel lists. placeButtons walks these by index after each addition and on each
 * resize. A press runs from the button's signal to an action method, which forwards it to the
 * delegate if there is one.
 */
#include "DXChatBarMoreView.h"

#include <QLabel>

#include "Button.h"
#include "ImageNamed.h"
#include "Screen.h"

DXChatBarMoreView::DXChatBarMoreView(const QRect &frame, int type, bool isYHYF, QWidget *parent)
    : QWidget(parent), isYHJF_(isYHYF) {
  setGeometry(frame);
  setupSubviewsForType(type);
}

ui::Button *DXChatBarMoreView::addButton(int column, double y, const QString &image, const QString &highlighted,
                                         const QString &text, int labelExtraWidth,
                                         void (DXChatBarMoreView::*action)()) {
  // The x of 0 is provisional and placeButtons replaces it; y stays as given. Button and label are
  // children of the panel, which deletes them.
  auto *button = new ui::Button(QRect(0, int(y), kButtonSize, kButtonSize), this);
  button->setImage(ui::Image::named(image));
  if (!highlighted.isEmpty()) button->setImage(ui::Image::named(highlighted), ui::Button::State::Highlighted);
  connect(button, &ui::Button::touchUpInside, this, [this, action] { (this->*action)(); });
  auto *label = new QLabel(text, this);
  label->resize(kButtonSize + labelExtraWidth, kLabelHeight);
  label->setAlignment(Qt::AlignCenter);
  QFont f = label->font();
  f.setPixelSize(12);
  label->setFont(f);
  // white 0.5 at alpha 0.5
  label->setStyleSheet(QStringLiteral("QLabel { color: rgba(128,128,128,128); background: transparent; }"));
  // All four lists must grow together and before placeButtons runs, since one index is used for
  // all of them.
  buttons_ << button;
  labels_ << label;
  designWidths_ << kButtonSize + labelExtraWidth;
  columns_ << column;
  placeButtons();
  return button;
}

void DXChatBarMoreView::placeButtons() {
  // Four columns with equal gaps, as wide as the panel is now.
  const double g = (width() - 4.0 * kButtonSize) / 5.0;
  for (int i = 0; i < buttons_.size(); ++i) {
    // At a width of 375 the gap is (375 - 200) / 5 = 35, so column 1 starts at 35, column 2 at 120
    // and column 4 at 290, leaving 35 on the right.
    const double x = columns_[i] * g + (columns_[i] - 1) * kButtonSize;
    ui::Button *button = buttons_[i];
    button->move(QPointF(x, button->y()).toPoint());
    // The caption centred 5 below the button, as tall as a line of its font
    // and as wide as its words, so no stroke is cut.
    QLabel *label = labels_[i];
    // A caption wider than its button overhangs equally on both sides: a design width of 90 starts
    // 20 to the left of the button.
    const QRectF design(x + (kButtonSize - designWidths_[i]) / 2.0, button->y() + kButtonSize + 5, designWidths_[i],
                        kLabelHeight);
    label->setGeometry(ui::Screen::captionFrame(design, label).toRect());
  }
}

void DXChatBarMoreView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  placeButtons();
}

QLabel *DXChatBarMoreView::labelForButton(ui::Button *button) const {
  // Works because captions and buttons share their index. An unknown button gives null.
  const int i = int(buttons_.indexOf(button));
  return i < 0 ? nullptr : labels_.value(i);
}

void DXChatBarMoreView::setupSubviewsForType(int type) {
  photoButton_ = addButton(1, 10, QStringLiteral("chatBar_colorMore_photo"),
                           QStringLiteral("chatBar_colorMore_photoSelected"), QStringLiteral("发送图片"), 0,
                           &DXChatBarMoreView::photoAction);
  locationButton_ = addButton(2, 10, QStringLiteral("chatBar_colorMore_location"),
                              QStringLiteral("chatBar_colorMore_locationSelected"), QStringLiteral("发送位置"), 0,
                              &DXChatBarMoreView::locationAction);
  takePicButton_ = addButton(3, 10, QStringLiteral("chatBar_colorMore_camera"),
                             QStringLiteral("chatBar_colorMore_cameraSelected"), QStringLiteral("照片/视频"), 0,
                             &DXChatBarMoreView::takePicAction);
  // A type that is neither of the two gets just the three buttons above and keeps the height of
  // its frame.
  if (type == kChatOneToOne) {
    audioCallButton_ = addButton(4, 10, QStringLiteral("chatBar_colorMore_audioCall"),
                                 QStringLiteral("chatBar_colorMore_audioCallSelected"), QStringLiteral("语音通话"), 0,
                                 &DXChatBarMoreView::takeAudioCallAction);
    videoCallButton_ = addButton(1, 80, QStringLiteral("chatBar_colorMore_videoCall"),
                                 QStringLiteral("chatBar_colorMore_videoCallSelected"), QStringLiteral("视频通话"), 0,
                                 &DXChatBarMoreView::takeVideoCallAction);
    YHJFButton_ = addButton(2, 80, QStringLiteral("yhjf"), QString(), QStringLiteral("阅后即焚"), 40,
                            &DXChatBarMoreView::YHJFAction);
    // No member keeps this button; it is reached through buttons().
    addButton(3, 80, QStringLiteral("qingchu"), QString(), QStringLiteral("抹除消息"), 40,
              &DXChatBarMoreView::cleanAction);
    // The second row ends at 80 + 50 + 5 + 10 = 145, which fits into 150. A single row ends at 75,
    // within the 80 used for groups.
    resize(width(), 150);
  } else if (type == kChatGroup) {
    resize(width(), 80);
  }
}

// The delegate is a bare pointer, so it must outlive the panel or be reset through setDelegate.
// The other actions follow the same pattern.
void DXChatBarMoreView::photoAction() {
  if (delegate_) delegate_->moreViewPhotoAction(this);
}
void DXChatBarMoreView::locationAction() {
  if (delegate_) delegate_->moreViewLocationAction(this);
}
void DXChatBarMoreView::takePicAction() {
  if (delegate_) delegate_->moreViewTakePicAction(this);
}
void DXChatBarMoreView::takeAudioCallAction() {
  if (delegate_) delegate_->moreViewAudioCallAction(this);
}
void DXChatBarMoreView::takeVideoCallAction() {
  if (delegate_) delegate_->moreViewVideoCallAction(this);
}
void DXChatBarMoreView::YHJFAction() {
  if (delegate_) delegate_->moreViewYHJFAction(this);
}
void DXChatBarMoreView::cleanAction() {
  if (delegate_) delegate_->moreViewCleanAction(this);
}
