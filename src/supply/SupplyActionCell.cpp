/*
 * Lays out three action buttons in a table row and fills them from two lists, one of counts and
 * one of flags, matched by position. A tap comes back from an ActionView with its tag, which is
 * turned into an index for the delegate. The setters write straight into the views, so the views
 * must exist before either is called.
 */
#include "SupplyActionCell.h"

#include "Screen.h"
#include "SupplyViewKit.h"
#include "Value.h"

SupplyActionCell::SupplyActionCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent) {
  setSelectionStyle(SelectionStyle::None);
  for (int i = 0; i < 3; ++i) {
    auto *view = new ActionView(QRect(), contentView());
    view->setTag(kFirstTag + i);
    view->setDelegate(this);
    views_.append(view);
  }
  // Empty entries give each button its caption and its unset picture before real data arrives.
  setActionSumArr({QString(), QString(), QString()});
  setActionStatusArr({QString(), QString(), QString()});
}

double SupplyActionCell::cellHeight(double width) { return 15 * ui::Screen::scaledFor(width) + 20; }

void SupplyActionCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // Three buttons spread over the row's width, sized for it.
  const double w = width(), u = ui::Screen::scaledFor(w);
  for (int i = 0; i < views_.size(); ++i) {
    // Equal gaps fill what the buttons leave free. At width 320, u is 1 and the step is (320 - 20
    // - 180) / 2 + 60 = 120, giving x = 10, 130 and 250; the last button ends at 310.
    const double x = 10 + i * ((w - 20 - 180 * u) / 2 + 60 * u);
    views_[i]->setGeometry(qRound(x), 10, qRound(60 * u), qRound(15 * u));
    views_[i]->setSumFontSize(10 * u);
  }
}

ActionView *SupplyActionCell::actionView(int i) const { return i >= 0 && i < views_.size() ? views_.at(i) : nullptr; }

void SupplyActionCell::setActionSumArr(const QVariantList &counts) {
  actionSumArr_ = counts;
  static const char *const kFormats[] = {"赞(%1)", "踩(%1)", "评论(%1)"};
  for (int i = 0; i < 3; ++i) {
    // A missing count leaves the brackets empty, and entries after the third are ignored.
    const QString n = i < counts.size() ? SupplyViewKit::text(counts.at(i)) : QString();
    views_[i]->setSumString(QString::fromUtf8(kFormats[i]).arg(n));
  }
}

void SupplyActionCell::setActionStatusArr(const QVariantList &flags) {
  actionStatusArr_ = flags;
  // A missing flag counts as not set, so a short list is fine.
  auto flag = [&flags](int i) { return i < flags.size() && Value::intValue(flags.at(i)) != 0; };
  views_[0]->setImgName(flag(0) ? QStringLiteral("zan1") : QStringLiteral("zan"));
  views_[1]->setImgName(flag(1) ? QStringLiteral("cai1") : QStringLiteral("cai"));
  // The third button has one picture only; its flag isn't read.
  views_[2]->setImgName(QStringLiteral("ping"));
}

void SupplyActionCell::buttonPressedWithTag(int tag) {
  if (delegate_) delegate_->actionButtonPressedWithTag(tag - kFirstTag);
}
