#include "ShuoShuoImgsCell.h"

#include "ImageNamed.h"
#include "RemoteImage.h"

ShuoShuoImgsCell::ShuoShuoImgsCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent), imgView_(new ui::ImageView(contentView())) {
  setSelectionStyle(SelectionStyle::None);
}

ShuoShuoImgsCell *ShuoShuoImgsCell::initWithStyle(CellStyle style, const QString &reuseIdentifier) {
  return new ShuoShuoImgsCell(style, reuseIdentifier);
}

void ShuoShuoImgsCell::setImgUrl(const QUrl &url) {
  RemoteImage::setImage(imgView_, url, ui::Image::named(QStringLiteral("xiangce")));
}

void ShuoShuoImgsCell::setImgSize(const QSizeF &size) {
  imgView_->setGeometry(10, 0, qRound(size.width()), qRound(size.height()));
}
