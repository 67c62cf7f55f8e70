/*
 * Fills and lays out the row with a post's origin, place, read count and like button.
 * setSourceDataDic turns the record into label texts and setGiveYesOrNo picks the button's
 * picture; both end in setFrames, as do the constructor and layoutSubviews. setFrames works
 * everything out again from the row's current width and the stored address, so filling and
 * resizing may come in either order. A long address makes its label taller but not the row, whose
 * height has to come from outside.
 */
#include "ShuoShuoMiddleCell.h"

#include <QFont>

#include "ImageNamed.h"
#include "Screen.h"
#include "Util.h"
#include "Value.h"

namespace {

QFont middleFont(double size) {
  QFont f;
  f.setPixelSize(qMax(1, qRound(size)));
  return f;
}

// A style sheet, not the palette: styled containers reset palettes.
void middleTextColor(QLabel *label, const QColor &color) {
  label->setStyleSheet(QStringLiteral("color: rgb(%1,%2,%3); background: transparent;")
                           .arg(color.red())
                           .arg(color.green())
                           .arg(color.blue()));
}

QLabel *middleLabel(QWidget *parent, double size, const QColor &color) {
  auto *label = new QLabel(parent);
  // Record texts are shown literally; QLabel's default would render text that looks like markup.
  label->setTextFormat(Qt::PlainText);
  label->setFont(middleFont(size));
  middleTextColor(label, color);
  return label;
}

}  // namespace

ShuoShuoMiddleCell::ShuoShuoMiddleCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent) {
  setSelectionStyle(SelectionStyle::None);
  QWidget *content = contentView();
  lineLabel_ = new QLabel(content);
  lineLabel_->setStyleSheet(QStringLiteral("background: rgb(222,222,222);"));
  comeFromTitleLabel_ = middleLabel(content, 12, Qt::gray);
  comeFromTitleLabel_->setAlignment(Qt::AlignCenter);
  comeFromLabel_ = middleLabel(content, 12, Qt::gray);
  addressImg_ = new ui::ImageView(ui::Image::named(QStringLiteral("track_map_icon")), content);
  addressLabel_ = middleLabel(content, 12, Qt::gray);
  addressLabel_->setWordWrap(true);
  // Top alignment keeps the first line beside the icon when the address wraps.
  addressLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  readCountLabel_ = middleLabel(content, 12, Qt::gray);
  readCountLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  giveYesOrNoBtn_ = new ui::Button(content);
  connect(giveYesOrNoBtn_, &ui::Button::touchUpInside, this, &ShuoShuoMiddleCell::giveYesOrNoBtnPressed);
  // Has to come last, since it uses the labels, the icon and the button made above.
  setFrames();
}

ShuoShuoMiddleCell *ShuoShuoMiddleCell::initWithStyle(CellStyle style, const QString &reuseIdentifier) {
  return new ShuoShuoMiddleCell(style, reuseIdentifier);
}

QColor ShuoShuoMiddleCell::addressColor() { return QColor(30, 133, 180); }

void ShuoShuoMiddleCell::setSourceDataDic(const QVariantMap &record) {
  sourceDataDic_ = record;
  // The key is spelled with three s at the end and has to match the record's key exactly.
  const QVariant address = record.value(QStringLiteral("Addresss"));
  if (Value::isMissing(address) || Value::isNull(address)) {
    addressStr_ = QStringLiteral("位置未知");
    addressTextColor_ = QColor(Qt::gray);
  } else {
    addressStr_ = Value::str(address);
    addressTextColor_ = addressColor();
  }
  middleTextColor(addressLabel_, addressTextColor_);
  comeFromTitleLabel_->setText(QStringLiteral("来自："));
  // Nulls read as empty texts: the row never shows "<null>" or "(null)".
  comeFromLabel_->setText(Value::text(record.value(QStringLiteral("yl3"))));
  addressLabel_->setText(addressStr_);
  readCountLabel_->setText(QStringLiteral("浏览:%1").arg(Value::text(record.value(QStringLiteral("Count")))));
  // A new address may wrap to another number of lines, so its label's height is measured again.
  setFrames();
}

void ShuoShuoMiddleCell::setGiveYesOrNo(bool liked) {
  likeImageName_ = liked ? QStringLiteral("dainzh") : QStringLiteral("dianz");
  giveYesOrNoBtn_->setBackgroundImage(ui::Image::named(likeImageName_), ui::Button::State::Normal, 0, 0);
  setFrames();
}

void ShuoShuoMiddleCell::giveYesOrNoBtnPressed() {
  if (delegate_) delegate_->giveYesOrCancelYesBtnPressed();
}

void ShuoShuoMiddleCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  setFrames();
}

// Laid out for the row's width now, the design's sizes and fonts scaled with it.
void ShuoShuoMiddleCell::setFrames() {
  const double W = width();
  const double s = ui::Screen::scaledFor(W);
  for (QLabel *label : {comeFromTitleLabel_, comeFromLabel_, addressLabel_, readCountLabel_}) label->setFont(middleFont(12 * s));
  // What is left after the margins, the icon and the button. With W 375 and s 1 it is 308: the
  // address runs from 32 to 340 and the button starts at 350.
  const double addressWidth = W - 20 - 10 - 12 * s - 20 * s - 5;
  // The huge height leaves the width as the only limit, and the font has to be the label's own or
  // the measured lines would differ from those drawn.
  const double h = Util::sizeWithString(addressStr_, QSizeF(addressWidth, 1e7), middleFont(12 * s)).height();
  lineLabel_->setGeometry(10, 0, qRound(W - 10), 1);
  const QRectF readCount(W - 10 - 80 * s, 10, 80 * s, 12 * s);
  readCountLabel_->setGeometry(readCount.toRect());
  const QRectF title(10, 10, 36 * s + 5, 12 * s);
  comeFromTitleLabel_->setGeometry(title.toRect());
  // QRectF::right() is x plus width, without the minus one of QRect::right(). At s 1 the title
  // ends at 51 and this label starts at 56.
  comeFromLabel_->setGeometry(
      QRectF(title.right() + 5, 9, W - 10 - 24 * s - readCount.width() - 10, 12 * s + 3).toRect());
  const QRectF icon(10, title.bottom() + 10, 12 * s, 16 * s);
  addressImg_->setGeometry(icon.toRect());
  // One pixel to spare over the measured text, and never less than one line's 12 * s + 1, even
  // while the address is still empty.
  const QRectF address(icon.right() + 10, icon.top(), addressWidth, qMax(h + 1, 12 * s + 1));
  addressLabel_->setGeometry(address.toRect());
  // Two above the address, which centres the button on the icon: at s 1 the icon spans 32 to 48
  // and the button 30 to 50, both with their middle at 40.
  giveYesOrNoBtn_->setGeometry(QRectF(W - 20 * s - 5, address.top() - 2, 20 * s, 20 * s).toRect());
}
