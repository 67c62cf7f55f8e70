#include "SupplyImgsCell.h"

#include <QLabel>
#include <QUrl>

#include "Screen.h"
#include "SupplyPictureButton.h"
#include "SupplyViewKit.h"
#include "Util.h"

SupplyImgsCell::SupplyImgsCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent),
      lineLabel_(SupplyViewKit::colourLabel(contentView(), SupplyViewKit::lineColor())) {
  setSelectionStyle(SelectionStyle::None);
  lineLabel_->setGeometry(0, 0, qRound(ui::Screen::width()), 1);
  initButtons();
}

double SupplyImgsCell::squareSide() { return (ui::Screen::width() - 20) / 3; }

void SupplyImgsCell::initButtons() {
  const double side = squareSide();
  for (int i = 0; i < kButtons; ++i) {
    auto *b = new SupplyPictureButton(contentView());
    b->setTag(kFirstTag + i);
    b->setGeometry(qRound((i % 3) * (side + 5) + 5), qRound((i / 3) * (side + 5) + 5), qRound(side), qRound(side));
    b->setBackgroundNamed(QStringLiteral("moren"));
    b->hide();
    connect(b, &QPushButton::clicked, this, [this, b] { imgButtonPressed(b); });
    buttons_.append(b);
  }
}

SupplyPictureButton *SupplyImgsCell::button(int i) const { return i >= 0 && i < kButtons ? buttons_.at(i) : nullptr; }

double SupplyImgsCell::cellHeightWithSupplyDic(const QVariantMap &dic) {
  // Only nine pictures are ever shown, so only nine take room.
  const int n = qMin<qsizetype>(Util::getSupplyImageUrl(dic.value(QStringLiteral("Img"))).size(), kButtons);
  if (n == 0) return 0;
  const int rows = n / 3 + (n % 3 != 0 ? 1 : 0);
  return rows * (squareSide() + 5) + 5;
}

void SupplyImgsCell::setSupplyDic(const QVariantMap &dic) {
  supplyDic_ = dic;
  const QList<QUrl> urls = Util::getSupplyImageUrl(dic.value(QStringLiteral("Img")));
  const int n = qMin<qsizetype>(urls.size(), kButtons);
  for (int i = 0; i < n; ++i) {
    buttons_[i]->setBackgroundURL(urls.at(i), QStringLiteral("moren"));
    buttons_[i]->show();
  }
  if (n == 4) {
    const QRect b0 = buttons_[0]->geometry(), b1 = buttons_[1]->geometry();
    buttons_[2]->move(5, b0.bottom() + 1 + 5);
    buttons_[3]->move(buttons_[2]->geometry().right() + 1 + 5, b1.bottom() + 1 + 5);
  }
  lineLabel_->move(0, qRound(cellHeightWithSupplyDic(dic) - 1));
}

void SupplyImgsCell::imgButtonPressed(SupplyPictureButton *sender) {
  if (delegate_ && sender) delegate_->imgButtonPressedWithTag(sender->tag() - kFirstTag);
}
