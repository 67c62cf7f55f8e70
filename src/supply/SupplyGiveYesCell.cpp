/*
 * Shows who liked a post as one line of text beside a thumb, on a pale band. The liker list is
 * kept, and the text is built from it both when the list is set and at every layout, because the
 * font size follows the row's width.
 */
#include "SupplyGiveYesCell.h"

#include "AttLabel.h"
#include "ImageView.h"
#include "Screen.h"
#include "SupplyViewKit.h"

// The band is built first because the thumb and the label are its children; the members must stay
// declared in that order.
SupplyGiveYesCell::SupplyGiveYesCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent),
      backgroundView1_(SupplyViewKit::colourLabel(contentView(), SupplyViewKit::pale())),
      yesImg_(new ui::ImageView(backgroundView1_)),
      yesLabel_(new AttLabel(backgroundView1_)) {
  setSelectionStyle(SelectionStyle::None);
  yesLabel_->setWordWrap(false);
}

double SupplyGiveYesCell::cellHeight(double width) { return 10 * ui::Screen::scaledFor(width) + 12; }

void SupplyGiveYesCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // A pale band across the row with the thumb and the names, sized for its width.
  const double w = width(), u = ui::Screen::scaledFor(w);
  // The band leaves one pixel above and below: at a scale of 1 the row is 22 high and the band 20.
  backgroundView1_->setGeometry(10, 1, qRound(w - 20), qRound(cellHeight(w) - 2));
  const int side = qRound(10 * u);
  yesImg_->setGeometry(0, 5, side, side);
  SupplyViewKit::setImageNamed(yesImg_, QStringLiteral("zan1"));
  // QRect::right() is the last column inside the rectangle, so 1 is added to start the label just
  // past the thumb.
  const int left = yesImg_->geometry().right() + 1;
  yesLabel_->setGeometry(left, 5, backgroundView1_->width() - left, side);
  applyText();
}

void SupplyGiveYesCell::setGiveYesArr(const QVariantList &likers) {
  giveYesArr_ = likers;
  applyText();
}

void SupplyGiveYesCell::applyText() {
  const QVariantList &likers = giveYesArr_;
  // Three names at most; more likers read "等觉得很赞".
  const qsizetype shown = qMin<qsizetype>(likers.size(), 3);
  QString names;
  QList<std::pair<TextRange, QColor>> colours;
  for (qsizetype k = 0; k < shown; ++k) {
    const QString name = SupplyViewKit::text(likers.at(k).toMap().value(QStringLiteral("CRUName")));
    if (k > 0) names += u',';
    // The range is recorded before the name is added, while names.size() is still its start. "Li"
    // and "Bo" give "Li,Bo" with ranges (0, 2) and (3, 2), so the comma stays uncoloured.
    colours.append({TextRange{names.size(), name.size()}, SupplyViewKit::nameBlue()});
    names += name;
  }
  const QString tail = likers.size() > 3 ? QStringLiteral("等觉得很赞") : QStringLiteral("觉得很赞");
  yesLabel_->setColouredString(names + tail, SupplyViewKit::font(10 * ui::Screen::scaledFor(width())), colours);
}
