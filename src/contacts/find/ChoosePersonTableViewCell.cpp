/*
 * Builds a friend row from a checkable button, an avatar and a name at fixed positions, and passes
 * each button click to the delegate with the entry stored in the row.
 */
#include "ChoosePersonTableViewCell.h"

#include <QIcon>
#include <QPixmap>

#include "ImageNamed.h"
#include "ImageView.h"

ChoosePersonTableViewCell::ChoosePersonTableViewCell(const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier, parent) {
  setSelectionStyle(SelectionStyle::None);
  textLabel()->hide();
  detailTextLabel()->hide();
  QWidget *content = contentView();
  selectButton_ = new QPushButton(content);
  selectButton_->setCheckable(true);
  // Each frame is written as centre minus half the size: the button's centre is (25, 30), the
  // avatar's (60, 30) and the name's (185, 30), the middle of a row 60 high.
  selectButton_->setGeometry(25 - 10, 30 - 10, 20, 20);
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(ui::Image::named(QStringLiteral("多选_未选中"))), QIcon::Normal, QIcon::Off);
  icon.addPixmap(QPixmap::fromImage(ui::Image::named(QStringLiteral("多选_选中"))), QIcon::Normal, QIcon::On);
  selectButton_->setIcon(icon);
  selectButton_->setIconSize(QSize(20, 20));
  selectButton_->setStyleSheet(QStringLiteral("QPushButton{border:none; background:transparent;}"));
  headerView_ = new ui::ImageView(content);
  headerView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
  headerView_->setGeometry(60 - 15, 30 - 15, 30, 30);
  name_ = new QLabel(content);
  name_->setTextFormat(Qt::PlainText);
  name_->setStyleSheet(QStringLiteral("font-size:18px; background:transparent;"));
  name_->setGeometry(185 - 100, 30 - 15, 200, 30);
  // The button's own click flips it before the delegate hears.
  connect(selectButton_, &QPushButton::clicked, this, [this] {
    if (delegate_) delegate_->cellButtonDidClicked(selectButton_, userInfo_);
  });
}

// click() flips the button and emits clicked, so this takes the same path as a tap.
void ChoosePersonTableViewCell::buttonPressed() { selectButton_->click(); }
