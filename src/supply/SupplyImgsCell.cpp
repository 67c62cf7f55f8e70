/*
 * Shows a post's pictures as a grid of buttons and reports the index of a tapped one to the
 * delegate. All nine buttons are made once; setting a post only loads, shows or hides them and
 * then forces a layout. The static height function and the layout share squareSide, so the row
 * height the table asks for fits the grid drawn in it.
 */
#include "SupplyImgsCell.h"

#include <QLabel>
#include <QUrl>

#include "SupplyPictureButton.h"
#include "SupplyViewKit.h"
#include "Util.h"

SupplyImgsCell::SupplyImgsCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent),
      lineLabel_(SupplyViewKit::colourLabel(contentView(), SupplyViewKit::lineColor())) {
  setSelectionStyle(SelectionStyle::None);
  initButtons();
}

// A row 320 wide gives squares of 100: three of them, two gaps of 5 and a margin of 5 on each
// side.
double SupplyImgsCell::squareSide(double width) { return (width - 20) / 3; }

void SupplyImgsCell::initButtons() {
  for (int i = 0; i < kButtons; ++i) {
    auto *b = new SupplyPictureButton(contentView());
    // The tag carries the button's index; imgButtonPressed subtracts kFirstTag to get it back.
    b->setTag(kFirstTag + i);
    b->setBackgroundNamed(QStringLiteral("moren"));
    b->hide();
    connect(b, &QPushButton::clicked, this, [this, b] { imgButtonPressed(b); });
    buttons_.append(b);
  }
}

SupplyPictureButton *SupplyImgsCell::button(int i) const { return i >= 0 && i < kButtons ? buttons_.at(i) : nullptr; }

double SupplyImgsCell::cellHeightWithSupplyDic(const QVariantMap &dic, double width) {
  // Only nine pictures are ever shown, so only nine take room.
  const int n = qMin<qsizetype>(Util::getSupplyImageUrl(dic.value(QStringLiteral("Img"))).size(), kButtons);
  if (n == 0) return 0;
  // A started row counts as a full one: seven pictures at width 320 take 3 rows, 3 * 105 + 5 =
  // 320. Four take 2 rows, which also fits their two-by-two square.
  const int rows = n / 3 + (n % 3 != 0 ? 1 : 0);
  return rows * (squareSide(width) + 5) + 5;
}

void SupplyImgsCell::setSupplyDic(const QVariantMap &dic) {
  supplyDic_ = dic;
  const QList<QUrl> urls = Util::getSupplyImageUrl(dic.value(QStringLiteral("Img")));
  const int n = qMin<qsizetype>(urls.size(), kButtons);
  for (int i = 0; i < n; ++i) {
    buttons_[i]->setBackgroundURL(urls.at(i), QStringLiteral("moren"));
    buttons_[i]->show();
  }
  // A reused cell may have shown more pictures before, so the rest are hidden.
  for (int i = n; i < kButtons; ++i) buttons_[i]->hide();
  setNeedsLayout();
  layoutIfNeeded();
}

void SupplyImgsCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // Three squares across the row's width; four pictures make a square of two by two.
  const double w = width(), side = squareSide(w);
  // All nine go back to the plain grid first, which undoes the two-by-two placing left by an
  // earlier post.
  for (int i = 0; i < kButtons; ++i)
    buttons_[i]->setGeometry(qRound((i % 3) * (side + 5) + 5), qRound((i / 3) * (side + 5) + 5), qRound(side),
                             qRound(side));
  const int n = qMin<qsizetype>(Util::getSupplyImageUrl(supplyDic_.value(QStringLiteral("Img"))).size(), kButtons);
  if (n == 4) {
    // At width 320 button 2 moves from (215, 5) to (5, 110), and button 3 from (5, 110) to (110,
    // 110). Button 3 is placed from button 2's new position, so the order matters.
    const QRect b0 = buttons_[0]->geometry(), b1 = buttons_[1]->geometry();
    buttons_[2]->move(5, b0.bottom() + 1 + 5);
    buttons_[3]->move(buttons_[2]->geometry().right() + 1 + 5, b1.bottom() + 1 + 5);
  }
  lineLabel_->setGeometry(0, qRound(cellHeightWithSupplyDic(supplyDic_, w) - 1), qRound(w), 1);
  // A row without pictures has no height and no line.
  lineLabel_->setVisible(n > 0);
}

void SupplyImgsCell::imgButtonPressed(SupplyPictureButton *sender) {
  if (delegate_ && sender) delegate_->imgButtonPressedWithTag(sender->tag() - kFirstTag);
}
