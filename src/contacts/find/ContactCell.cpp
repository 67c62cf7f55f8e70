/*
 * Shows one contact with an avatar, name, phone and an action button whose title doubles as the
 * row's state. setPersonDic picks that title from the entry and the type, and actionBtnPressed
 * reads it back to decide which delegate method to call. The type, row and section are plain
 * stored values, so they have to be set for each reuse of the cell, the type before the entry.
 */
#include "ContactCell.h"

#include <QLabel>

#include "ImageNamed.h"
#include "ImageView.h"
#include "RemoteImage.h"
#include "Screen.h"
#include "SessionStore.h"
#include "Util.h"
#include "Value.h"

ContactCell::ContactCell(const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier, parent) {
  setSelectionStyle(SelectionStyle::None);
  textLabel()->hide();
  detailTextLabel()->hide();
  QWidget *content = contentView();
  iconImgView_ = new ui::ImageView(content);
  iconImgView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
  iconBorder_ = new QWidget(content);
  // The border lies over the avatar, so it lets mouse events through.
  iconBorder_->setAttribute(Qt::WA_TransparentForMouseEvents);
  nameLabel_ = new QLabel(content);
  nameLabel_->setTextFormat(Qt::PlainText);
  phoneLabel_ = new QLabel(content);
  phoneLabel_->setTextFormat(Qt::PlainText);
  actionBtn_ = new QPushButton(content);
  connect(actionBtn_, &QPushButton::clicked, this, [this] { actionBtnPressed(); });
}

double ContactCell::cellHeight(double width) { return 40 * ui::Screen::scaledFor(width) + 20; }

void ContactCell::styleButton(bool active) {
  actionBtn_->setStyleSheet(
      active ? QStringLiteral("QPushButton{background:rgb(12,176,50); color:white; border:none; border-radius:5px;}")
             : QStringLiteral("QPushButton{background:transparent; color:gray; border:none; border-radius:5px;}"));
}

void ContactCell::setPersonDic(const QVariantMap &entry) {
  personDic_ = entry;
  const QVariant head = entry.value(QStringLiteral("HeadImg"));
  const QImage placeholder = ui::Image::named(QStringLiteral("moren"));
  // A reused row may still be loading another contact's picture; it is cancelled so that it cannot
  // replace the placeholder later.
  if (Value::isNull(head) || !head.isValid()) {
    RemoteImage::cancel(iconImgView_);
    iconImgView_->setImage(placeholder);
  } else {
    RemoteImage::setImage(iconImgView_, Util::getPerImgUrl(Value::text(head)), placeholder);
  }
  nameLabel_->setText(Value::text(entry.value(QStringLiteral("Name"))));
  phoneLabel_->setText(Value::text(entry.value(QStringLiteral("Phone"))));
  // In this mode the button reads "选择" whatever the state, own id or request flags say.
  if (type_ == 1) {
    actionBtn_->setText(QStringLiteral("选择"));
    styleButton(true);
    return;
  }
  // Each later rule overrides the earlier ones; another "sState" keeps the
  // reused row's button.
  const qint64 state = Value::longLongValue(entry.value(QStringLiteral("sState")));
  if (state == 1) {
    actionBtn_->setText(QStringLiteral("添加"));
    styleButton(true);
  } else if (state == 2) {
    actionBtn_->setText(QStringLiteral("已添加"));
    styleButton(false);
  } else if (state == 3) {
    actionBtn_->setText(QStringLiteral("邀请"));
    styleButton(true);
  }
  // An empty own id is not compared, or contacts without a CRUID could be marked as the user
  // himself.
  const QString own = SessionStore::memberId();
  if (!own.isEmpty() && Value::text(entry.value(QStringLiteral("CRUID"))) == own) {
    actionBtn_->setText(QStringLiteral("自己"));
    styleButton(false);
  }
  if (Value::longLongValue(entry.value(QStringLiteral("isAddToFriend"))) == 1) {
    actionBtn_->setText(QStringLiteral("已请求"));
    styleButton(false);
  }
  if (Value::longLongValue(entry.value(QStringLiteral("isInvited"))) == 1) {
    actionBtn_->setText(QStringLiteral("已邀请"));
    styleButton(false);
  }
}

void ContactCell::actionBtnPressed() {
  if (!delegate_) return;
  // The titles compared here must match those set in setPersonDic letter for letter; a title such
  // as "已添加" matches no branch, so the tap does nothing.
  const QString title = actionBtn_->text();
  if (title == QStringLiteral("添加")) {
    delegate_->addToMyFriendWithCruid(Value::str(personDic_.value(QStringLiteral("CRUID"))), row_, section_);
  } else if (title == QStringLiteral("邀请")) {
    delegate_->inviteToUserWithPhone(Value::str(personDic_.value(QStringLiteral("Phone"))), row_, section_);
  } else if (title == QStringLiteral("选择")) {
    // An id whose number is 0 is passed on as an empty string.
    const QVariant id = personDic_.value(QStringLiteral("CRUID"));
    delegate_->chooseFriendToLetterWithName(Value::text(personDic_.value(QStringLiteral("Name"))),
                                            Value::str(personDic_.value(QStringLiteral("Phone"))),
                                            Value::longLongValue(id) != 0 ? Value::str(id) : QString());
  }
}

void ContactCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // Sizes and fonts scale with the row's own width.
  const int w = width();
  const double s = ui::Screen::scaledFor(w);
  const int icon = int(40 * s);
  iconImgView_->setGeometry(10, 10, icon, icon);
  iconImgView_->setCornerRadius(20 * s);
  iconBorder_->setGeometry(iconImgView_->geometry());
  iconBorder_->setStyleSheet(QStringLiteral("border:2px solid rgba(128,128,128,0.4); border-radius:%1px; background:transparent;")
                                 .arg(int(20 * s)));
  // g is the gap above, between and below the two text lines. At scale 1 it is (40 - 14 - 12) / 3,
  // about 4.67, which puts the name at y 14 and the phone at y 35.
  const double g = (40 * s - 14 * s - 12 * s) / 3;
  const int x = 10 + icon + 10;
  nameLabel_->setStyleSheet(QStringLiteral("font-size:%1px; color:black; background:transparent;").arg(int(14 * s)));
  nameLabel_->setGeometry(x, int(10 + g), w / 2, int(16 * s));
  phoneLabel_->setStyleSheet(QStringLiteral("font-size:%1px; color:gray; background:transparent;").arg(int(12 * s)));
  phoneLabel_->setGeometry(x, int(10 + g + 16 * s + g), w / 2, int(12 * s + 2));
  const int bw = int(60 * s), bh = int(25 * s);
  // At scale 1 the button is 60 by 25 and ends 30 short of the right edge.
  actionBtn_->setGeometry(int(w - 60 * s - 30), (contentView()->height() - bh) / 2, bw, bh);
}
