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
QLabel *whiteLabel(QWidget *parent, double u) {
  auto *label = new QLabel(parent);
  label->setAlignment(Qt::AlignCenter);
  label->setFont(SupplyViewKit::font(11 * u));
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
  setGeometry(frame);
  const double u = SupplyViewKit::u();
  const double w = ui::Screen::width();
  const int h = frame.height();
  const int phoneWidth = qRound(2 * w / 5);
  phoneView_->setGeometry(0, 0, phoneWidth, h);
  nameLabel_ = SupplyDetailFooterViewLayout::whiteLabel(phoneView_, u);
  nameFrame_ = QRect(0, 7, phoneWidth, qRound(12 * u));
  nameLabel_->setGeometry(nameFrame_);
  phoneLabel_ = SupplyDetailFooterViewLayout::whiteLabel(phoneView_, u);
  phoneLabel_->setGeometry(0, nameFrame_.bottom() + 1 + 5, phoneWidth, qRound(12 * u));

  actionView_->setGeometry(phoneWidth, 0, qRound(w) - phoneWidth, h);
  const double bw = 32 * u, bh = 30.5 * u;
  const double gap = (actionView_->width() - 3 * bw) / 4;
  double x = gap;
  const QList<std::pair<SupplyPictureButton *, const char *>> buttons{
      {makePhoneBtn_, "zhid"}, {messageBtn_, "duanx"}, {chatBtn_, "zaix"}};
  for (const auto &[button, picture] : buttons) {
    button->setGeometry(qRound(x), qRound((h - bh) / 2), qRound(bw), qRound(bh));
    button->setBackgroundNamed(QString::fromLatin1(picture));
    x += bw + gap;
  }
  connect(makePhoneBtn_, &QPushButton::clicked, this, &SupplyDetailFooterView::makePhoneBtnPressed);
  connect(messageBtn_, &QPushButton::clicked, this, &SupplyDetailFooterView::messageBtnPressed);
  connect(chatBtn_, &QPushButton::clicked, this, &SupplyDetailFooterView::chatBtnPressed);
}

bool SupplyDetailFooterView::hasPhone() const {
  return !SupplyViewKit::isAbsent(supplyDic_.value(QStringLiteral("yl2")));
}

void SupplyDetailFooterView::setSupplyDic(const QVariantMap &dic) {
  supplyDic_ = dic;
  nameLabel_->setText(SupplyViewKit::text(dic.value(QStringLiteral("yl3"))));
  if (!hasPhone()) {
    // No phone: the name alone, in the middle of the blue part.
    const double u = SupplyViewKit::u();
    nameLabel_->setGeometry(0, qRound(height() / 2.0 - 6 * u), phoneView_->width(), qRound(12 * u));
    phoneLabel_->setText(QString());
  } else {
    nameLabel_->setGeometry(nameFrame_);
    phoneLabel_->setText(Value::str(dic.value(QStringLiteral("yl2"))));
  }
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
