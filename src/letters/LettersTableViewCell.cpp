#include "LettersTableViewCell.h"

#include <QLabel>
#include <QPushButton>

#include "ImageNamed.h"
#include "ImageView.h"
#include "LetterContentCoding.h"
#include "Preferences.h"
#include "SessionStore.h"
#include "UIImageViewHeadImage.h"
#include "Value.h"

namespace {
QLabel *letterRowLabel(QWidget *parent, int size, const QColor &color) {
  auto *l = new QLabel(parent);
  QFont f = l->font();
  f.setPixelSize(size);
  l->setFont(f);
  // A style sheet, not the palette: the row's own style overrides a palette colour.
  l->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(color.name()));
  return l;
}
const QColor kLetterRowLightGrey(170, 170, 170);
}  // namespace

LettersTableViewCell::LettersTableViewCell(CellStyle style, const QString &reuseIdentifier, int type)
    : ui::TableViewCell(style, reuseIdentifier), type_(type) {
  initializeUserInterface();
}

void LettersTableViewCell::initializeUserInterface() {
  userHeader_ = new ui::ImageView(contentView());
  userHeader_->setCornerRadius(20);
  userHeader_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
  userHeader_->setImage(ui::Image::named(QStringLiteral("moren")));
  nameLabel_ = letterRowLabel(contentView(), 13, Qt::black);
  nameLabel_->setAlignment(Qt::AlignCenter);
  detailLabel_ = letterRowLabel(contentView(), 13, Qt::black);
  timeLabel_ = letterRowLabel(contentView(), 11, kLetterRowLightGrey);
  contentLabel_ = letterRowLabel(contentView(), 13, kLetterRowLightGrey);
  contentLabel_->setWordWrap(true);
  contentLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if (type_) {
    editIcon_ = new QPushButton(contentView());
    editIcon_->setFlat(true);
    QImage icon = ui::Image::named(QStringLiteral("bian"));
    if (icon.isNull()) icon = ui::Image::named(QStringLiteral("bianji"));
    editIcon_->setIcon(QPixmap::fromImage(icon));
    editIcon_->setIconSize(QSize(18, 25));
    editIcon_->setStyleSheet(QStringLiteral("border:none;background:transparent;"));
    connect(editIcon_, &QPushButton::clicked, this, &LettersTableViewCell::actionTap);
  }
}

void LettersTableViewCell::setModel(const LettesTableViewCellModel &model) {
  model_ = model;
  assignData();
}

void LettersTableViewCell::assignData() {
  const QVariantMap &d = model_.data;
  // 11-digit phones overflow 32 bits: compare in 64.
  // A letter addressed by member id alone (to a declaration's owner) carries no phone.
  const QString addressee = Value::text(d.value(QStringLiteral("AddresseeCRUID")));
  const bool toMe = (!addressee.isEmpty() && addressee == Value::text(SessionStore::userInfoRecord().value(QStringLiteral("cruID")))) ||
                    Value::longLongValue(d.value(QStringLiteral("AddresseePhone"))) ==
                        Value::longLongValue(Value::str(Preferences::standard().objectForKey(SessionStore::kTempPhone)));
  const QImage moren = ui::Image::named(QStringLiteral("moren"));
  if (toMe) {
    UIImageViewHeadImage::imageWithUsername(userHeader_, Value::str(d.value(QStringLiteral("CRUID"))), moren);
    nameLabel_->setText(Value::text(d.value(QStringLiteral("formName"))));
  } else {
    UIImageViewHeadImage::imageWithUsername(userHeader_, Value::str(d.value(QStringLiteral("AddresseeCRUID"))), moren);
    nameLabel_->setText(model_.name);
  }
  detailLabel_->setText(Value::text(d.value(QStringLiteral("Title"))));
  body_ = LetterContentCoding::decodedContent(d).replace(QLatin1Char('\n'), QLatin1Char(' '));
  elideBody();
  timeLabel_->setText(model_.time);
}

void LettersTableViewCell::elideBody() {
  // Two lines of the label as wide as it is now, cut at the end.
  const QFontMetrics fm(contentLabel_->font());
  contentLabel_->setText(fm.elidedText(body_, Qt::ElideRight, 2 * contentLabel_->width() - fm.averageCharWidth()));
}

void LettersTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // The texts run to the row's own right edge.
  const int W = width();
  userHeader_->setGeometry(5, 10, 40, 40);
  nameLabel_->setGeometry(5, 60, 40, 20);
  detailLabel_->setGeometry(55, 10, W - 75, 20);
  timeLabel_->setGeometry(55, 30, 180, 20);
  contentLabel_->setGeometry(55, 50, W - 95, 40);
  if (editIcon_) editIcon_->setGeometry(W - 35, 30, 18, 25);
  elideBody();
}

void LettersTableViewCell::actionTap() {
  if (delegate_) delegate_->editActionWithData(model_.data);
}
