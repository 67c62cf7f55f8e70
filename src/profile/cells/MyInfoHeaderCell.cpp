/*
 * Builds the header's controls once, then fills them from a record and places them by width.
 * setPersonalDic sizes the pictures, sets the texts and ends in setFrames; layoutSubviews records
 * the row's real width and calls setFrames again. Until a width is recorded, the screen's width
 * stands in. Taps travel from the controls through this cell to the delegate.
 */
#include "MyInfoHeaderCell.h"

#include "ImageView.h"
#include "PersonalCellKit.h"
#include "Screen.h"
#include "SessionStore.h"
#include "TapGestureRecognizer.h"
#include "UIButtonBackGroundImage.h"
#include "Value.h"
#include "BlankText.h"

const QString MyInfoHeaderCell::kNoSignature = QStringLiteral("还没有设置个性签名哦✏️");

namespace {
QLabel *myInfoHeaderLabel(QWidget *parent, double points) {
  auto *l = new QLabel(parent);
  l->setTextFormat(Qt::PlainText);
  l->setFont(PersonalCellKit::font(points));
  l->setAlignment(Qt::AlignCenter);
  // A style sheet: the cell's own sheet would otherwise colour the text.
  l->setStyleSheet(QStringLiteral("QLabel { color: rgb(68,137,147); background: transparent; }"));
  return l;
}
}  // namespace

MyInfoHeaderCell::MyInfoHeaderCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent) {
  setSelectionStyle(SelectionStyle::None);
  // The controls must exist first, since setPersonalDic uses them unchecked. The empty record
  // gives the header its fallback texts before real data comes.
  addSubviews();
  setPersonalDic({});
}

MyInfoHeaderCell *MyInfoHeaderCell::initWithStyle(CellStyle style, const QString &reuseIdentifier) {
  // The new cell has no parent, so the caller holds it until it is placed in one.
  return new MyInfoHeaderCell(style, reuseIdentifier);
}

double MyInfoHeaderCell::cellHeight(double width) {
  const double s = ui::Screen::scaledFor(width);
  // Top to bottom: 84 above the avatar, the avatar 80s, gap 15, name 14s, gap 5, id 10s, gap 10,
  // signature 25s and 40 below. setFrames uses the same numbers, so a change in one must be made
  // in the other.
  return 80 * s + 84 + 15 + 14 * s + 5 + 10 * s + 10 + 25 * s + 40;
}

QAbstractButton *MyInfoHeaderCell::iconButton() const { return iconButton_; }
QAbstractButton *MyInfoHeaderCell::settingBtn() const { return settingBtn_; }

void MyInfoHeaderCell::addSubviews() {
  // Sizes and fonts come with the frames (setFrames), for the header's width.
  QWidget *c = contentView();
  backImgView_ = new ui::ImageView(c);
  settingBtn_ = new PersonalCellKit::PictureButton(c);
  iconButton_ = new PersonalCellKit::RingedPictureButton(c);
  nameLabel_ = myInfoHeaderLabel(c, 14);
  numberLabel_ = myInfoHeaderLabel(c, 12);
  signLabel_ = myInfoHeaderLabel(c, 10);
  signLabel_->setWordWrap(true);
  signLabel_->setAttribute(Qt::WA_TranslucentBackground);
  connect(settingBtn_, &QAbstractButton::clicked, this, [this] { settingBtnPressed(); });
  connect(iconButton_, &QAbstractButton::clicked, this, [this] { iconButtonPressed(); });
  // A QLabel has no clicked signal, so a recognizer supplies the signature's tap.
  new ui::TapGestureRecognizer(signLabel_, [this](ui::TapGestureRecognizer *) { signTapped(); });
}

void MyInfoHeaderCell::setPersonalDic(const QVariantMap &record) {
  personalDic_ = record;
  const double W = PersonalCellKit::rowWidth(laidOut_.width);
  const double s = ui::Screen::scaledFor(W);
  // Sized first: the pictures are drawn for the frames they get.
  backImgView_->resize(qRound(W), qRound(cellHeight(W)));
  settingBtn_->resize(qRound(20 * s), qRound(20 * s));
  iconButton_->resize(qRound(80 * s), qRound(80 * s));
  // The avatar is the signed-in member's, whatever record is shown.
  UIButtonBackGroundImage::setBackgroundImageWithCRUID(
      iconButton_, Value::text(SessionStore::userInfoRecord().value(QStringLiteral("cruID"))),
      UIButtonBackGroundImage::Normal);
  PersonalCellKit::setNamedImage(backImgView_, QStringLiteral("chun-1"));
  PersonalCellKit::setBackgroundNamed(settingBtn_, QStringLiteral("shezhi"));
  const QVariant name = record.value(QStringLiteral("sName"));
  nameLabel_->setText(Value::isNull(name) ? QStringLiteral("未知") : Value::text(name));
  numberLabel_->setText(QStringLiteral("ID:") + Value::text(record.value(QStringLiteral("SUID"))));
  const QVariant qm = record.value(QStringLiteral("qm"));
  // A blank signature is none: the prompt keeps the place to tap.
  signLabel_->setText(Value::isNull(qm) || Value::isMissing(qm) || isBlankText(Value::text(qm)) ? kNoSignature
                                                                                                 : Value::text(qm));
  setFrames(W);
}

void MyInfoHeaderCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // Kept so that a later setPersonalDic sizes its pictures for this row and not for the screen.
  laidOut_ = ui::LaidOutSize::at(width());
  setFrames(laidOut_.width);
}

// At 320 points s is 1: the settings button is at x 290, the avatar at x 120 from y 84 to 164, the
// name at y 179, the id at y 198 and the signature at y 218. The signature ends at 243, and the 40
// below it makes up cellHeight's 283.
void MyInfoHeaderCell::setFrames(double W) {
  const double s = ui::Screen::scaledFor(W);
  // Half of the avatar's 80s side, which turns the rounded clip into a circle.
  iconButton_->setCornerRadius(40 * s);
  nameLabel_->setFont(PersonalCellKit::font(14 * s));
  numberLabel_->setFont(PersonalCellKit::font(12 * s));
  signLabel_->setFont(PersonalCellKit::font(10 * s));
  backImgView_->setGeometry(0, 0, qRound(W), qRound(cellHeight(W)));
  settingBtn_->setGeometry(qRound(W - 20 * s - 10), 25, qRound(20 * s), qRound(20 * s));
  iconButton_->setGeometry(qRound(W / 2 - 40 * s), 84, qRound(80 * s), qRound(80 * s));
  const int avatarBottom = 84 + iconButton_->height();
  nameLabel_->setGeometry(0, avatarBottom + 15, qRound(W), qRound(14 * s));
  numberLabel_->setGeometry(0, nameLabel_->geometry().bottom() + 1 + 5, qRound(W), qRound(10 * s));
  signLabel_->setGeometry(30, numberLabel_->geometry().bottom() + 1 + 10, qRound(W - 60), qRound(25 * s));
}

// Without a delegate the taps do nothing. The delegate is a plain pointer that this cell never
// deletes, so its owner must clear it with setDelegate before destroying it.
void MyInfoHeaderCell::iconButtonPressed() {
  if (delegate_) delegate_->iconButtonPressed();
}

void MyInfoHeaderCell::signTapped() {
  if (delegate_) delegate_->signTapped();
}

void MyInfoHeaderCell::settingBtnPressed() {
  if (delegate_) delegate_->settingButtonPressed();
}
