#include "SupplyHeaderCell.h"

#include <QLabel>
#include <QUrl>

#include "ImageView.h"
#include "Screen.h"
#include "SupplyPictureButton.h"
#include "SupplyViewKit.h"
#include "Util.h"
#include "Value.h"

namespace SupplyHeaderCellLayout {
// Element i of a flag list read as an integer; a short list reads 0.
int flagAt(const QVariantList &flags, int i) { return i < flags.size() ? Value::intValue(flags.at(i)) : 0; }
}  // namespace SupplyHeaderCellLayout

SupplyHeaderCell::SupplyHeaderCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent),
      iconBtn_(new SupplyPictureButton(contentView())),
      nameLabel_(new QLabel(contentView())),
      genderImg_(new ui::ImageView(contentView())),
      creditImg_(new ui::ImageView(contentView())),
      trueNameImg_(new ui::ImageView(contentView())),
      goldenImg_(new ui::ImageView(contentView())),
      collectBtn_(new SupplyPictureButton(contentView())),
      lineLabel_(SupplyViewKit::colourLabel(contentView(), SupplyViewKit::lineColor())) {
  setSelectionStyle(SelectionStyle::None);
  // The poster's name comes from the host: shown as typed, never as markup.
  nameLabel_->setTextFormat(Qt::PlainText);
  iconBtn_->setBorder(2, QColor(128, 128, 128, 102));
  // The avatar has no action here.
  iconBtn_->setAttribute(Qt::WA_TransparentForMouseEvents);
  iconBtn_->setBackgroundNamed(QStringLiteral("moren"));
  connect(collectBtn_, &QPushButton::clicked, this, &SupplyHeaderCell::collectBtnPressed);

  // Before the first reply: no name, gender 0, no favourite.
  setSupplyDic(QVariantMap());
  setActionStatusArr(QVariantList());
}

void SupplyHeaderCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // From the row's own width, at the height the list gives it for that width.
  const double w = width(), u = ui::Screen::scaledFor(w);
  const double h = height() > 0 ? height() : cellHeight(w);
  const int side = qRound(60 * u);
  iconBtn_->setGeometry(10, 10, side, side);
  iconBtn_->setCornerRadius(30 * u);

  const int left = iconBtn_->geometry().right() + 1 + 10;
  nameLabel_->setGeometry(left, 30, qRound(100 * u), qRound(14 * u));
  nameLabel_->setFont(SupplyViewKit::font(14 * u));

  const int badge = qRound(12 * u);
  int x = left;
  const int y = nameLabel_->geometry().bottom() + 1 + 5;
  for (ui::ImageView *view : {genderImg_, creditImg_, trueNameImg_, goldenImg_}) {
    view->setGeometry(x, y, badge, badge);
    x += badge + 2;
  }

  collectBtn_->setGeometry(qRound(w - 30 * u - 10), qRound((h - 30 * u) / 2), qRound(21 * u), qRound(30 * u));
  lineLabel_->setGeometry(0, qRound(h - 1), qRound(w), 1);
}

double SupplyHeaderCell::cellHeight(double width) { return 60 * ui::Screen::scaledFor(width) + 20; }

void SupplyHeaderCell::setSupplyDic(const QVariantMap &dic) {
  supplyDic_ = dic;
  nameLabel_->setText(SupplyViewKit::text(dic.value(QStringLiteral("yl3"))));
  // The detail reply's "sex": 0 is "nv", any other value "nan".
  const bool zero = Value::intValue(dic.value(QStringLiteral("sex"))) == 0;
  SupplyViewKit::setImageNamed(genderImg_, zero ? QStringLiteral("nv") : QStringLiteral("nan"));
  SupplyViewKit::setImageNamed(creditImg_, QStringLiteral("xinliang"));
  SupplyViewKit::setImageNamed(trueNameImg_, QStringLiteral("shen"));
  SupplyViewKit::setImageNamed(goldenImg_, QStringLiteral("yinpai"));
}

void SupplyHeaderCell::setHeadImgStr(const QString &path) {
  headImgStr_ = path;
  // A post without an avatar path keeps the placeholder (no request for the host's root).
  iconBtn_->setBackgroundURL(path.isEmpty() ? QUrl() : Util::getPerImgUrl(path), QStringLiteral("moren"));
}

void SupplyHeaderCell::setActionStatusArr(const QVariantList &flags) {
  actionStatusArr_ = flags;
  const bool kept = SupplyHeaderCellLayout::flagAt(flags, 2) != 0;
  collectBtn_->setBackgroundNamed(kept ? QStringLiteral("quxiao") : QStringLiteral("shoucang1"));
}

void SupplyHeaderCell::collectBtnPressed() {
  if (delegate_) delegate_->collectBtnPressedWithID(Value::str(supplyDic_.value(QStringLiteral("ID"))));
}
