/*
 * Shows a join request in a fixed-size row. The constructor builds the views, setRequest fills
 * them from the request's map, and layoutSubviews gives the two texts their widths, so new data
 * needs no new layout.
 */
#include "JudgeMessageTableViewCell.h"

#include "ImageNamed.h"
#include "UIImageViewHeadImage.h"
#include "Value.h"

JudgeMessageTableViewCell::JudgeMessageTableViewCell(const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier, parent),
      userHeader_(new CircleCellKit::RingedAvatar(contentView())),
      nameLabel_(CircleCellKit::label(contentView(), 15)),
      detailLabel_(CircleCellKit::label(contentView(), 13, CircleCellKit::lightGrey())) {
  userHeader_->setGeometry(10, 10, 40, 40);
  // Half the 40-point side, which rounds the square avatar into a full circle.
  userHeader_->setCornerRadius(20);
  userHeader_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
  detailLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setSelectionStyle(SelectionStyle::None);
}

// The texts end 40 points before the row's own right edge.
void JudgeMessageTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const int w = width();
  // At a width of 320 both texts run from x = 60 to 280.
  nameLabel_->setGeometry(60, 8, w - 100, 22);
  detailLabel_->setGeometry(60, 32, w - 100, 20);
}

void JudgeMessageTableViewCell::setRequest(const QVariantMap &request) {
  // The picture is looked up by the applicant's id, with "moren" passed along as the placeholder.
  UIImageViewHeadImage::imageWithUsername(userHeader_, Value::str(request.value(QStringLiteral("cruid"))),
                                          ui::Image::named(QStringLiteral("moren")));
  nameLabel_->setText(Value::text(request.value(QStringLiteral("cruidName"))));
  detailLabel_->setText(QStringLiteral("想要加入圈子：'%1'").arg(Value::str(request.value(QStringLiteral("QZ_Name")))));
}
