#include "RightNavTableCell.h"

#include "FitScreen.h"
#include "ImageNamed.h"
#include "Screen.h"

const QString RightNavTableCell::kReuseIdentifier = QStringLiteral("RightNavCell");

RightNavTableCell::RightNavTableCell(QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, kReuseIdentifier, parent),
      iconImgView_(new ui::ImageView(contentView())),
      navTitleLabel_(new QLabel(contentView())) {
  navTitleLabel_->setAlignment(Qt::AlignCenter);
  QFont f = navTitleLabel_->font();
  f.setPixelSize(qMax(1, qRound(FitScreen::flexibleFloat(14))));
  navTitleLabel_->setFont(f);
  initFrames();
}

void RightNavTableCell::setRightNavTitle(const QString &title) {
  navTitleLabel_->setText(title);
  initFrames();
}

void RightNavTableCell::setIconImgNameStr(const QString &name) {
  const int side = qRound(FitScreen::flexibleFloat(18));
  iconImgView_->setImage(ui::Image::named(name, QSize(side, side)));
  initFrames();
}

void RightNavTableCell::initFrames() {
  const double s = FitScreen::ratio();
  const double w = ui::Screen::width();
  iconImgView_->setGeometry(5, 10, qRound(18 * s), qRound(18 * s));
  navTitleLabel_->setGeometry(qRound(5 + 18 * s), qRound(10 + 2 * s), qRound(w / 4), qRound(14 * s));
}
