/*
 * Shows another member's record as avatar, name, id, badges, signature and chat button.
 * setPersonalDic chooses the texts and pictures and then calls layoutHeader, which measures those
 * texts to place what stands beside them; layoutSubviews repeats the placing once the row's real
 * width is known. The chat button's title and hiding are set apart from the record. Taps hand the
 * delegate either the large picture's address or the whole record.
 */
#include "PersonalHeaderCell.h"

#include <QtMath>

#include "Button.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "PersonalCellKit.h"
#include "RemoteImage.h"
#include "Util.h"
#include "Value.h"
#include "ViewController.h"

const QString PersonalHeaderCell::kNoAvatarHint = QStringLiteral("该用户没有头像");
const QString PersonalHeaderCell::kDefaultSignature = QStringLiteral("个性签名:这家伙很懒，什么也没留下...");

namespace {
QLabel *personalHeaderLabel(QWidget *parent, double points, const QColor &color) {
  auto *l = new QLabel(parent);
  l->setTextFormat(Qt::PlainText);
  l->setFont(PersonalCellKit::font(points));
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  return l;
}
}  // namespace

PersonalHeaderCell::PersonalHeaderCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent) {
  setSelectionStyle(SelectionStyle::None);
  QWidget *c = contentView();
  headerView_ = new QWidget(c);
  headerView_->setAutoFillBackground(true);
  QPalette band = headerView_->palette();
  band.setColor(QPalette::Window, QColor(235, 235, 235));
  headerView_->setPalette(band);
  iconButton_ = new PersonalCellKit::PictureButton(c);
  nameLabel_ = personalHeaderLabel(c, 14, Qt::black);
  numberLabel_ = personalHeaderLabel(c, 10, QColor(170, 170, 170));
  genderImgView_ = new ui::ImageView(c);
  creditImgView_ = new ui::ImageView(c);
  tureNameImgView_ = new ui::ImageView(c);
  medalImgView_ = new ui::ImageView(c);
  chatButton_ = new ui::Button(c);
  chatButton_->setTitleColor(Qt::white);
  chatButton_->setBackgroundColor(QColor(12, 176, 50));
  chatButton_->setCornerRadius(5);
  signLabel_ = personalHeaderLabel(c, 10, Qt::gray);
  signLabel_->setWordWrap(true);
  signLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  connect(iconButton_, &QAbstractButton::clicked, this, [this] { iconButtonPressed(); });
  connect(chatButton_, &QAbstractButton::clicked, this, [this] { chatButtonPressed(); });
  // Both calls use the children made above, so they come last. They give the chat button its title
  // and the row its fallback content.
  setIsMyFriend(false);
  setPersonalDic({});
}

PersonalHeaderCell *PersonalHeaderCell::initWithStyle(CellStyle style, const QString &reuseIdentifier) {
  return new PersonalHeaderCell(style, reuseIdentifier);
}

// The avatar starts at 30, is 60k high and leaves 10 below it: 100 at 320 points.
double PersonalHeaderCell::cellHeight(double width) { return 60 * PersonalCellKit::k(width) + 40; }

QAbstractButton *PersonalHeaderCell::iconButton() const { return iconButton_; }

void PersonalHeaderCell::setPersonalDic(const QVariantMap &record) {
  personalDic_ = record;
  const double k = PersonalCellKit::k(PersonalCellKit::rowWidth(laidOut_.width));
  // Sized first: the pictures are drawn for the frames they get.
  iconButton_->setGeometry(10, 30, qRound(60 * k), qRound(60 * k));
  // An empty path asks for no picture: the placeholder stays.
  const QString head = Value::text(record.value(QStringLiteral("yl2")));
  RemoteImage::setButtonBackground(iconButton_, head.isEmpty() ? QUrl() : Util::getPerImgUrl(head),
                                   ui::Image::named(QStringLiteral("moren"), iconButton_->size() * 2));
  const QVariant name = record.value(QStringLiteral("sName"));
  nameLabel_->setText(Value::isNull(name) ? QStringLiteral("未知") : Value::text(name));
  numberLabel_->setText(QStringLiteral("ID:") + Value::text(record.value(QStringLiteral("SUID"))));
  // A null or missing integer reads as 0; only a null "sex" keeps no gender picture.
  const QVariant sexValue = record.value(QStringLiteral("sex"));
  const qint64 sex = Value::longLongValue(sexValue);
  const QSize badge(qRound(12 * k), qRound(12 * k));
  for (ui::ImageView *v : {genderImgView_, creditImgView_, tureNameImgView_, medalImgView_}) v->resize(badge);
  // 1 picks "nan" and any other number "nv". With -1 the picture is set but hidden on the next
  // step, and layoutHeader closes the gap; a null "sex" stays unhidden and keeps an empty slot.
  PersonalCellKit::setNamedImage(genderImgView_, Value::isNull(sexValue) ? QString()
                                                 : sex == 1 ? QStringLiteral("nan")
                                                            : QStringLiteral("nv"));
  genderImgView_->setHidden(sex == -1);
  // The limits are exclusive: a total of 600 still gives "xinhui" and 601 gives "xinliang". The
  // medal below works alike, with 100 giving "yinpai" and 101 "jinpai". Missing values read as 0
  // and take the lower picture.
  PersonalCellKit::setNamedImage(creditImgView_,
                                 Value::longLongValue(record.value(QStringLiteral("yhzhdf_Total"))) > 600
                                     ? QStringLiteral("xinliang")
                                     : QStringLiteral("xinhui"));
  PersonalCellKit::setNamedImage(tureNameImgView_, QStringLiteral("shen"));
  PersonalCellKit::setNamedImage(medalImgView_,
                                 Value::longLongValue(record.value(QStringLiteral("silverMedalNum"))) > 100
                                     ? QStringLiteral("jinpai")
                                     : QStringLiteral("yinpai"));
  const QVariant qm = record.value(QStringLiteral("qm"));
  // kDefaultSignature already carries the "个性签名:" prefix, so only a signature from the record has
  // it added.
  signLabel_->setText(Value::isNull(qm) || Value::isMissing(qm) ? kDefaultSignature
                                                                 : QStringLiteral("个性签名:") + Value::str(qm));
  // Comes last because the placing depends on the new name and id texts and on whether the gender
  // badge is hidden.
  layoutHeader();
}

void PersonalHeaderCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  laidOut_ = ui::LaidOutSize::at(width());
  layoutHeader();
}

// At 320 points k is 1 and C is 12. The avatar spans x 10 to 70, so the name starts at (80, 35)
// and the badges at y 54. The chat button is 72 by 24 at (238, 44), and the signature is 235 wide
// at (80, 71), ending at y 96 within the row's 100.
void PersonalHeaderCell::layoutHeader() {
  const double W = PersonalCellKit::rowWidth(laidOut_.width);
  const double k = PersonalCellKit::k(W);
  const double C = 12 * k;
  // A reused row takes the sizes and fonts of its width, not of the one it was made at.
  iconButton_->setCornerRadius(30 * k);
  iconButton_->setGeometry(10, 30, qRound(60 * k), qRound(60 * k));
  nameLabel_->setFont(PersonalCellKit::font(14 * k));
  numberLabel_->setFont(PersonalCellKit::font(10 * k));
  signLabel_->setFont(PersonalCellKit::font(10 * k));
  chatButton_->setFont(PersonalCellKit::font(12 * k));
  headerView_->setGeometry(0, 0, qRound(W), 20);
  const QRect icon = iconButton_->geometry();
  // x plus width, because QRect::right() is one less than the true edge.
  const int iconRight = icon.x() + icon.width();
  // The huge width keeps the text on one line. The font must be set before this, as the measure
  // uses it, and qCeil keeps a fraction of a point from cutting the last character.
  const double nameWidth = Util::sizeWithString(nameLabel_->text(), QSizeF(1e6, 14 * k), nameLabel_->font()).width();
  nameLabel_->setGeometry(iconRight + 10, icon.y() + 5, qCeil(nameWidth), qRound(14 * k));
  const QRect name = nameLabel_->geometry();
  // As wide as the ID in its font, which grows with the row.
  const double idWidth = Util::sizeWithString(numberLabel_->text(), QSizeF(1e6, 10 * k), numberLabel_->font()).width();
  // The 2k drop centres the id's 10k height on the name's 14k height.
  numberLabel_->setGeometry(name.x() + name.width() + 5, name.y() + qRound(2 * k), qCeil(idWidth), qRound(10 * k));
  const int badgeTop = name.y() + name.height() + 5;
  const int c = qRound(C);
  genderImgView_->setGeometry(name.x(), badgeTop, c, c);
  // isHidden reads the badge's own flag, so it holds before the row is on screen, when isVisible
  // would be false. At 320 points the other three badges stand at x 94, 108 and 122, or at 80, 94
  // and 108 without the gender badge.
  const int creditX = genderImgView_->isHidden() ? name.x() : name.x() + c + 2;
  creditImgView_->setGeometry(creditX, badgeTop, c, c);
  tureNameImgView_->setGeometry(creditX + c + 2, badgeTop, c, c);
  medalImgView_->setGeometry(creditX + 2 * (c + 2), badgeTop, c, c);
  chatButton_->setGeometry(qRound(W - 6 * C - 10), badgeTop - 10, qRound(6 * C), qRound(2 * C));
  signLabel_->setGeometry(name.x(), badgeTop + c + 5, qRound(W - iconRight - 15), qRound(25 * k));
}

void PersonalHeaderCell::setIsMyFriend(bool friendOfViewer) {
  isMyFriend_ = friendOfViewer;
  chatButton_->setTitle(friendOfViewer ? QStringLiteral("会 话") : QStringLiteral("临时会话"));
}

// Hides only: false leaves the button as it is, so it cannot undo a hiding asked for by
// setDonotShowChatBtn, which works the same way.
void PersonalHeaderCell::setIsMyself(bool myself) {
  isMyself_ = myself;
  if (myself) chatButton_->setHidden(true);
}

void PersonalHeaderCell::setDonotShowChatBtn(bool hide) {
  donotShowChatBtn_ = hide;
  if (hide) chatButton_->setHidden(true);
}

void PersonalHeaderCell::iconButtonPressed() {
  const QVariant big = personalDic_.value(QStringLiteral("_yl2"));
  // "_yl2" holds the large picture's path, apart from the "yl2" shown in the row. A value that is
  // no string or has fewer than two characters counts as no picture and brings the hint, shown by
  // the current controller because a cell has no hint of its own.
  if (Value::isString(big) && big.toString().size() > 1) {
    if (delegate_) delegate_->iconButtonPressedWithImgUrl(Util::getPerImgUrl(big.toString()));
    return;
  }
  if (ui::ViewController *shown = ui::ViewController::currentViewController()) shown->showHint(kNoAvatarHint);
}

void PersonalHeaderCell::chatButtonPressed() {
  // Passes the record last given to setPersonalDic, which is empty until a real one is set.
  if (delegate_) delegate_->chatButtonPressedWithData(personalDic_);
}
