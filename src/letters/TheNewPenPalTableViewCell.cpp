/*
 * Shows one request as a row with two answer buttons and reports which was pressed. The
 * constructor builds the widgets and connects the buttons once; after that setData, setIndexPath
 * and setActionBlock refill the same cell for another row. A press reads the callback and index
 * path held at that moment, so the owner must set both anew at each reuse.
 */
#include "TheNewPenPalTableViewCell.h"

#include <QLabel>
#include <QPushButton>

#include "ImageNamed.h"
#include "ImageView.h"
#include "PenPalLook.h"
#include "UIImageViewHeadImage.h"
#include "Value.h"

namespace {
// The parent owns the button. The background goes into the style sheet as it is, so it must be a
// valid colour there, such as "rgb(12,176,50)".
QPushButton *newPenPalButton(QWidget *parent, const QString &title, const QString &background) {
  auto *b = new QPushButton(title, parent);
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px; }")
                       .arg(background));
  return b;
}
}  // namespace

TheNewPenPalTableViewCell::TheNewPenPalTableViewCell(CellStyle style, const QString &reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier) {
  QWidget *c = contentView();
  headView_ = new ui::ImageView(ui::Image::named(QStringLiteral("moren")), c);
  headView_->setGeometry(10, 10, 40, 40);
  // Half of the 40-point side, which makes the picture round.
  headView_->setCornerRadius(20);
  nameLabel_ = penpallook::label(c, 14, penpallook::kLightGrey);
  nameLabel_->setGeometry(55, 10, 100, 15);
  nameLabel_->setText(kSampleName);
  detailLabel_ = penpallook::label(c, 14, penpallook::kLightGrey);
  detailLabel_->setGeometry(55, 30, 100, 15);
  // A filler until the first setData, which puts kDetailText in its place.
  detailLabel_->setText(QStringLiteral("四川 成都"));
  allowButton_ = newPenPalButton(c, QStringLiteral("同意"), QStringLiteral("rgb(12,176,50)"));
  refuseButton_ = newPenPalButton(c, QStringLiteral("忽略"), QStringLiteral("rgba(200,25,12,204)"));
  // Never added to the row: an answered request leaves the list instead.
  dealLabel_ = penpallook::label(nullptr, 15, penpallook::kLightGrey);
  // Created without a parent, the label is given to the cell itself, so it is destroyed with the
  // cell though it isn't in the content view.
  dealLabel_->setParent(this);
  dealLabel_->hide();
  dealLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  dealLabel_->setText(QStringLiteral("已同意"));
  connect(allowButton_, &QPushButton::clicked, this, [this] { allowButtonPressed(); });
  connect(refuseButton_, &QPushButton::clicked, this, [this] { refuseButtonPressed(); });
}

// Only the widgets tied to the right edge are placed here; the others keep the constructor's fixed
// frames. At a width of 375 the buttons span 200 to 280 and 285 to 365.
void TheNewPenPalTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // The two answers at the row's right edge, however wide it is.
  const int W = width();
  allowButton_->setGeometry(W - 175, 15, 80, 30);
  refuseButton_->setGeometry(W - 90, 15, 80, 30);
  dealLabel_->setGeometry(W - 135, 20, 100, 20);
}

// An empty map changes nothing: the record and texts set before stay. A record without a name
// shows kSampleName.
void TheNewPenPalTableViewCell::setData(const QVariantMap &data) {
  if (data.isEmpty()) return;
  data_ = data;
  UIImageViewHeadImage::imageWithUsername(headView_, Value::str(data.value(QStringLiteral("CRUID"))),
                                          ui::Image::named(QStringLiteral("moren")));
  const QString name = Value::text(data.value(QStringLiteral("Name")));
  nameLabel_->setText(name.isEmpty() ? kSampleName : name);
  detailLabel_->setText(kDetailText);
}

// Without a callback the press has no effect. The cell doesn't change its own look; the owner
// decides what happens to the row.
void TheNewPenPalTableViewCell::allowButtonPressed() {
  if (actionBlock_) actionBlock_(kAccept, indexPath_);
}

void TheNewPenPalTableViewCell::refuseButtonPressed() {
  if (actionBlock_) actionBlock_(kIgnore, indexPath_);
}
