#include "JudgeMessageTableViewCell.h"

#include "ImageNamed.h"
#include "Screen.h"
#include "UIImageViewHeadImage.h"
#include "Value.h"

JudgeMessageTableViewCell::JudgeMessageTableViewCell(const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier, parent),
      userHeader_(new CircleCellKit::RingedAvatar(contentView())),
      nameLabel_(CircleCellKit::label(contentView(), 15)),
      detailLabel_(CircleCellKit::label(contentView(), 13, CircleCellKit::lightGrey())) {
  const int w = qRound(ui::Screen::width());
  userHeader_->setGeometry(10, 10, 40, 40);
  userHeader_->setCornerRadius(20);
  userHeader_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
  nameLabel_->setGeometry(60, 8, w - 100, 22);
  detailLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  detailLabel_->setGeometry(60, 32, w - 100, 20);
  setSelectionStyle(SelectionStyle::None);
}

void JudgeMessageTableViewCell::setRequest(const QVariantMap &request) {
  UIImageViewHeadImage::imageWithUsername(userHeader_, Value::str(request.value(QStringLiteral("cruid"))),
                                          ui::Image::named(QStringLiteral("moren")));
  nameLabel_->setText(Value::text(request.value(QStringLiteral("cruidName"))));
  detailLabel_->setText(QStringLiteral("想要加入圈子：'%1'").arg(Value::str(request.value(QStringLiteral("QZ_Name")))));
}
