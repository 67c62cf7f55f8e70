#include "SupplyDetailFooterView.h"

#include <QFontMetrics>
#include <QLabel>

#include "ElidedLabel.h"
#include "Screen.h"
#include "SupplyPictureButton.h"
#include "SupplyViewKit.h"
#include "Value.h"
#include "ViewController.h"

const char *const SupplyDetailFooterView::kNoPhoneHint = "发布者没有预留电话，请选择在线聊天";
const char *const SupplyDetailFooterView::kSelfChatHint = "亲，不要和自己聊天哦";

namespace SupplyDetailFooterViewLayout {
template <class Label = QLabel>
Label *whiteLabel(QWidget *parent) {
  auto *label = new Label(parent);
  label->setAlignment(Qt::AlignCenter);
  label->setTextFormat(Qt::PlainText);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(pal);
  return label;
}

// A button's caption: a tap on it is the button's.
QLabel *caption(SupplyPictureButton *button, const QString &text) {
  QLabel *label = whiteLabel(button);
  label->setText(text);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

// The pictures are drawn 40 by 38.
constexpr double kPictureAspect = 40.0 / 38.0;

// The picture in the room above a caption `line` high, as large as the room
// allows, keeping its shape, centred.
QRect pictureAbove(const QSize &button, int line) {
  const int room = qMax(0, button.height() - line - 1);
  const int w = qMin(button.width(), qRound(room * kPictureAspect));
  const int h = qMin(room, qRound(w / kPictureAspect));
  return QRect((button.width() - w) / 2, (room - h) / 2, w, h);
}
}  // namespace SupplyDetailFooterViewLayout

SupplyDetailFooterView::SupplyDetailFooterView(const QRect &frame, QWidget *parent)
    : QWidget(parent),
      phoneView_(SupplyViewKit::colourLabel(this, QColor(22, 88, 167))),
      nameLabel_(nullptr),
      phoneLabel_(nullptr),
      actionView_(SupplyViewKit::colourLabel(this, SupplyViewKit::green())),
      makePhoneBtn_(new SupplyPictureButton(actionView_)),
      messageBtn_(new SupplyPictureButton(actionView_)),
      chatBtn_(new SupplyPictureButton(actionView_)),
      makePhoneCaption_(SupplyDetailFooterViewLayout::caption(makePhoneBtn_, QStringLiteral("致电"))),
      messageCaption_(SupplyDetailFooterViewLayout::caption(messageBtn_, QStringLiteral("短信"))),
      chatCaption_(SupplyDetailFooterViewLayout::caption(chatBtn_, QStringLiteral("在线"))) {
  // A name longer than the blue part ends in "…".
  nameLabel_ = SupplyDetailFooterViewLayout::whiteLabel<ui::ElidedLabel>(phoneView_);
  phoneLabel_ = SupplyDetailFooterViewLayout::whiteLabel(phoneView_);
  makePhoneBtn_->setBackgroundNamed(QStringLiteral("zhid"));
  messageBtn_->setBackgroundNamed(QStringLiteral("duanx"));
  chatBtn_->setBackgroundNamed(QStringLiteral("zaix"));
  setGeometry(frame);
  layoutParts();
  connect(makePhoneBtn_, &QPushButton::clicked, this, &SupplyDetailFooterView::makePhoneBtnPressed);
  connect(messageBtn_, &QPushButton::clicked, this, &SupplyDetailFooterView::messageBtnPressed);
  connect(chatBtn_, &QPushButton::clicked, this, &SupplyDetailFooterView::chatBtnPressed);
}

void SupplyDetailFooterView::resizeEvent(QResizeEvent *) { layoutParts(); }

void SupplyDetailFooterView::layoutParts() {
  // The blue two fifths with the name and phone, the green rest with the
  // three buttons, all from the bar's own size.
  const double w = width(), u = ui::Screen::ratioFor(w);
  const int h = height();
  const int phoneWidth = qRound(2 * w / 5);
  phoneView_->setGeometry(0, 0, phoneWidth, h);
  // A line of the font as high as the frames (12 points) at most.
  for (QLabel *label : {nameLabel_, phoneLabel_}) label->setFont(SupplyViewKit::font(10 * u));
  if (!hasPhone()) {
    // No phone: the name alone, in the middle of the blue part.
    nameLabel_->setGeometry(0, qRound(h / 2.0 - 6 * u), phoneWidth, qRound(12 * u));
  } else {
    nameLabel_->setGeometry(0, 7, phoneWidth, qRound(12 * u));
  }
  phoneLabel_->setGeometry(0, 7 + qRound(12 * u) + 5, phoneWidth, qRound(12 * u));

  actionView_->setGeometry(phoneWidth, 0, qRound(w) - phoneWidth, h);
  const double bw = 32 * u, bh = 30.5 * u;
  const double gap = (actionView_->width() - 3 * bw) / 4;
  // Each caption a line of its font high at the button's foot, the picture
  // in the room above it: never one over the other. The font is the name's.
  const QFont captionFont = SupplyViewKit::font(10 * u);
  const int line = QFontMetrics(captionFont).height();
  double x = gap;
  for (SupplyPictureButton *button : {makePhoneBtn_, messageBtn_, chatBtn_}) {
    button->setGeometry(qRound(x), qRound((h - bh) / 2), qRound(bw), qRound(bh));
    QLabel *caption = captionOf(button);
    caption->setFont(captionFont);
    caption->setGeometry(0, button->height() - line, button->width(), line);
    button->setPictureRect(SupplyDetailFooterViewLayout::pictureAbove(button->size(), line));
    // Drawn again for its frame, so it stays sharp at every size.
    button->setBackgroundNamed(button->backgroundName());
    x += bw + gap;
  }
}

QLabel *SupplyDetailFooterView::captionOf(const SupplyPictureButton *button) const {
  if (button == makePhoneBtn_) return makePhoneCaption_;
  if (button == messageBtn_) return messageCaption_;
  return button == chatBtn_ ? chatCaption_ : nullptr;
}

bool SupplyDetailFooterView::hasPhone() const {
  return !SupplyViewKit::isAbsent(supplyDic_.value(QStringLiteral("yl2")));
}

void SupplyDetailFooterView::setSupplyDic(const QVariantMap &dic) {
  supplyDic_ = dic;
  nameLabel_->setText(SupplyViewKit::text(dic.value(QStringLiteral("yl3"))));
  phoneLabel_->setText(hasPhone() ? Value::str(dic.value(QStringLiteral("yl2"))) : QString());
  layoutParts();
}

void SupplyDetailFooterView::showHint(const char *text) {
  if (ui::ViewController *vc = ui::ViewController::currentViewController()) vc->showHint(QString::fromUtf8(text));
}

void SupplyDetailFooterView::makePhoneBtnPressed() {
  // Nothing to call before the post is loaded.
  if (!hasRecord()) return;
  if (!hasPhone()) return showHint(kNoPhoneHint);
  if (delegate_) delegate_->makePhoneBtnPressedWithPhone(Value::str(supplyDic_.value(QStringLiteral("yl2"))));
}

void SupplyDetailFooterView::messageBtnPressed() {
  if (!hasRecord()) return;
  if (!hasPhone()) return showHint(kNoPhoneHint);
  if (delegate_) delegate_->makeMessageBtnPressedWithPhone(Value::str(supplyDic_.value(QStringLiteral("yl2"))));
}

void SupplyDetailFooterView::chatBtnPressed() {
  const QVariant cruid = supplyDic_.value(QStringLiteral("CRUID"));
  // No poster to chat with before the post is loaded.
  if (!hasRecord() || SupplyViewKit::isAbsent(cruid)) return;
  if (SupplyViewKit::isOwnId(cruid)) return showHint(kSelfChatHint);
  if (delegate_)
    delegate_->chatBtnPressedWithCruid(Value::text(cruid), SupplyViewKit::text(supplyDic_.value(QStringLiteral("yl3"))));
}
