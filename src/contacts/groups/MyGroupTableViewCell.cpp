/*
 * Builds a list row from hand-placed labels and keeps them in step with the row's width. The
 * constructor makes the parts and leaves the address line and circle mark hidden; a page fills
 * them through the accessors and picks the last mark with setIsJoinQun. Apart from the fixed head
 * picture, all geometry comes from placeParts, which runs on each resize and each change of that
 * mark.
 */
#include "MyGroupTableViewCell.h"

#include <QLabel>
#include <QRegion>

#include "ImageNamed.h"

MyGroupTableViewCell::MyGroupTableViewCell(const QString &reuseIdentifier)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier) {
  setSelectionStyle(SelectionStyle::None);
  headerView_ = new QLabel(contentView());
  headerView_->setScaledContents(true);
  // The head picture is a circle with a half-transparent grey ring.
  headerView_->setStyleSheet(QStringLiteral("border-radius: 25px; border: 2px solid rgba(128,128,128,128);"));
  headerView_->setGeometry(10, 5, kHeaderSide, kHeaderSide);
  headerView_->setMask(QRegion(0, 0, kHeaderSide, kHeaderSide, QRegion::Ellipse));
  nameLabel_ = new QLabel(contentView());
  nameLabel_->setTextFormat(Qt::PlainText);
  address_ = new QLabel(contentView());
  address_->setTextFormat(Qt::PlainText);
  address_->setStyleSheet(QStringLiteral("color: gray;"));
  address_->hide();
  isQZQImg_ = new QLabel(contentView());
  isQZQImg_->setScaledContents(true);
  isQZQImg_->setPixmap(QPixmap::fromImage(ui::Image::named(QStringLiteral("quanzi"))));
  isQZQImg_->hide();
  isJoinImg_ = new QLabel(contentView());
  isJoinImg_->setScaledContents(true);
}

void MyGroupTableViewCell::setIsJoinQun(bool created) {
  isJoinQun_ = created;
  placeParts();
  const QString name = created ? QStringLiteral("chuangqun") : QStringLiteral("jiaqun");
  isJoinImg_->setPixmap(QPixmap::fromImage(ui::Image::named(name)));
  isJoinImg_->setProperty("imageName", name);
  isJoinImg_->show();
}

void MyGroupTableViewCell::resizeEvent(QResizeEvent *event) {
  ui::TableViewCell::resizeEvent(event);
  placeParts();
}

void MyGroupTableViewCell::placeParts() {
  // The marks at the row's right edge, the texts up to them.
  const int w = contentView()->width();
  // At a width of 320 the marks start at 230 and 270, and the texts run from 70 to 220, 10 short
  // of the first mark.
  isQZQImg_->setGeometry(w - 90, 10, 40, 40);
  isJoinImg_->setGeometry(w - 50, 10, 40, 40);
  // isHidden reads the label's own flag, so the name is placed rightly even before the row is on
  // screen.
  nameLabel_->setGeometry(70, !address_->isHidden() ? 8 : 20, std::max(0, w - 70 - 100), 20);
  address_->setGeometry(70, 32, std::max(0, w - 70 - 100), 18);
}
