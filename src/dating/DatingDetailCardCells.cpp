/*
 * Builds a DataCardView inside a table row from the first non-empty record and keeps it fitted to
 * the row's width. The base class is the card's delegate: a press on the card's edit button
 * reaches editButtonAction in the row's subclass, which hands it on to that row's own delegate.
 * The two subclasses differ in the card type, 0 or 1, and in the delegate they call.
 */
#include "DatingDetailCardCells.h"

#include <algorithm>

const QString DatingDetailThirdTableViewCell::kIdentifier = QStringLiteral("DatingDetailThirdTableViewCellIdentifier");
const QString DatingDetailLastTableViewCell::kIdentifier = QStringLiteral("DatingDetailLastTableViewCellIdentifier");

DatingDetailCardCellBase::DatingDetailCardCellBase(const QString &reuseIdentifier, bool edit, int cardType)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier), edit_(edit), cardType_(cardType) {
  setSelectionStyle(SelectionStyle::None);
}

void DatingDetailCardCellBase::setData(const QVariantMap &data) {
  // An empty record stands for a missing profile.
  if (hasData_ || data.isEmpty()) return;
  hasData_ = true;
  data_ = data;
  card_ = DataCardView::initWithType(cardType_, data_, edit_, contentView());
  card_->setDelegate(this);
  // In a row 320 wide the card is 310; the card adds the 10 back when it lays out its lines. The
  // ninth line ends at 35 + 80 + 20 = 135, so the fixed height of 140 holds it.
  card_->setGeometry(5, 5, std::max(0, width() - 10), 140);
  // A child added to a parent already on screen stays hidden until shown.
  card_->show();
}

void DatingDetailCardCellBase::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  if (card_) card_->setGeometry(5, 5, std::max(0, width() - 10), 140);
}

DatingDetailThirdTableViewCell::DatingDetailThirdTableViewCell(const QString &reuseIdentifier, bool edit)
    : DatingDetailCardCellBase(reuseIdentifier, edit, 0) {}

DatingDetailThirdTableViewCell *DatingDetailThirdTableViewCell::initWithStyle(CellStyle, const QString &reuseIdentifier,
                                                                             bool edit) {
  return new DatingDetailThirdTableViewCell(reuseIdentifier, edit);
}

void DatingDetailThirdTableViewCell::editButtonAction() {
  if (delegate_ && delegate_->respondsToDatingDetailThirdTableViewCellEditAction())
    delegate_->datingDetailThirdTableViewCellEditAction();
}

DatingDetailLastTableViewCell::DatingDetailLastTableViewCell(const QString &reuseIdentifier, bool edit)
    : DatingDetailCardCellBase(reuseIdentifier, edit, 1) {}

DatingDetailLastTableViewCell *DatingDetailLastTableViewCell::initWithStyle(CellStyle, const QString &reuseIdentifier,
                                                                           bool edit) {
  return new DatingDetailLastTableViewCell(reuseIdentifier, edit);
}

void DatingDetailLastTableViewCell::editButtonAction() {
  if (delegate_ && delegate_->respondsToDatingDetailLastTableViewCellEditAction())
    delegate_->datingDetailLastTableViewCellEditAction();
}
