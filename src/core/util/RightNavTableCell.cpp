/*
 * Draws one menu row whose icon, font and frames all scale with a single page width. The setters
 * for title, icon and width all end in initFrames(), so they can be called in any order and the
 * layout still matches the last width.
 */
#include "RightNavTableCell.h"

#include "ImageNamed.h"
#include "Screen.h"

const QString RightNavTableCell::kReuseIdentifier = QStringLiteral("RightNavCell");

RightNavTableCell::RightNavTableCell(QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, kReuseIdentifier, parent),
      iconImgView_(new ui::ImageView(contentView())),
      navTitleLabel_(new QLabel(contentView())) {
  navTitleLabel_->setAlignment(Qt::AlignCenter);
  initFrames();
}

void RightNavTableCell::setPageWidth(double width) {
  if (width <= 0 || !page_.update(width)) return;
  // The image is fetched at a pixel size, so a new width needs a new image and not just new
  // frames.
  setIconImgNameStr(iconName_);
}

void RightNavTableCell::setRightNavTitle(const QString &title) {
  navTitleLabel_->setText(title);
  initFrames();
}

void RightNavTableCell::setIconImgNameStr(const QString &name) {
  iconName_ = name;
  const int side = qRound(18 * ui::Screen::scaledFor(page_.width));
  iconImgView_->setImage(ui::Image::named(name, QSize(side, side)));
  initFrames();
}

void RightNavTableCell::initFrames() {
  const double s = ui::Screen::scaledFor(page_.width);
  const double w = page_.width;
  QFont f = navTitleLabel_->font();
  // Qt takes only pixel sizes above zero, hence the floor of 1.
  f.setPixelSize(qMax(1, qRound(14 * s)));
  navTitleLabel_->setFont(f);
  iconImgView_->setGeometry(5, 10, qRound(18 * s), qRound(18 * s));
  // At a scale of 1 on a page 375 wide the title lies at (23, 12), 94 wide and 14 high.
  navTitleLabel_->setGeometry(qRound(5 + 18 * s), qRound(10 + 2 * s), qRound(w / 4), qRound(14 * s));
}
