#include "SupplyDetailFooterView.h"

#include <QLabel>

#include "Screen.h"
#include "SupplyPictureButton.h"
#include "SupplyViewKit.h"
#include "Value.h"
#include "ViewController.h"

const char *const SupplyDetailFooterView::kNoPhoneHint = "发布者没有预留电话，请选择在线聊天";
const char *const SupplyDetailFooterView::kSelfChatHint = "亲，不要和自己聊天哦";

namespace SupplyDetailFooterViewLayout {
QLabel *whiteLabel(QWidget *parent) {
  auto *label = new QLabel(parent);
  label->setAlignment(Qt::AlignCenter);
  label->setTextFormat(Qt::PlainText);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(pal);
  return label;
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
      chatBtn_(new SupplyPictureButton(actionView_)) {
  nameLabel_ = SupplyDetailFooterViewLayout::whiteLabel(phoneView_);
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
  const double w = width(), u = ui::Screen::scaledFor(w);
  const int h = height();
  const int phoneWidth = qRound(2 * w / 5);
  phoneView_->setGeometry(0, 0, phoneWidth, h);
  for (QLabel *label : {nameLabel_, phoneLabel_}) label->setFont(SupplyViewKit::font(11 * u));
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
  double x = gap;
  for (SupplyPictureButton *button : {makePhoneBtn_, messageBtn_, chatBtn_}) {
    button->setGeometry(qRound(x), qRound((h - bh) / 2), qRound(bw), qRound(bh));
    x += bw + gap;
  }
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
