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
  imgSize_ = size;
  imgView_->setGeometry(10, 0, qRound(size.width()), qRound(size.height()));
}

// The page makes the row as tall as the picture for the list's width, and 5
// more: at a new width the row's new height gives the picture's new size, in
// the same shape.
void ShuoShuoImgsCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double h = height() - 5;
  if (imgSize_.isEmpty() || h <= 0 || qAbs(h - imgSize_.height()) < 1) return;
  setImgSize(QSizeF(imgSize_.width() * h / imgSize_.height(), h));
}
