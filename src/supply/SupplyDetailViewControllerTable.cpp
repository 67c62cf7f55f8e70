// The supply detail page table: its sections, their cells and heights, and what a tap on a row opens.
#include "SupplyDetailViewController.h"
#include "SupplyDetailViewControllerKit.h"

#include <QTextEdit>

#include "MessageReadManager.h"
#include "NavigationController.h"
#include "SupplyCommentCell.h"
#include "SupplyContentCell.h"
#include "SupplyDemandPost.h"
#include "SupplyGiveYesCell.h"
#include "SupplyOrDemandAddressViewController.h"
#include "SupplyViewKit.h"
#include "Value.h"

namespace supplydetail {
// Each id belongs to one cell class and is passed both when a cell is dequeued and when one is
// built; the two must match or no cell is ever found again for reuse.
const QString kHeaderId = QStringLiteral("SupplyHeaderCell");
const QString kImagesId = QStringLiteral("SupplyImagesCell");
const QString kContentId = QStringLiteral("SupplyContentCell");
const QString kActionId = QStringLiteral("SupplyActionCell");
const QString kGiveYesId = QStringLiteral("SupplyGiveYesCell");
const QString kCommentId = QStringLiteral("SupplyCommentCell");
}  // namespace supplydetail

// ---- table ----

QVariantList SupplyDetailViewController::flagsOrBlanks() const {
  // An empty list becomes three blank texts, so the header row and the action row both get a list
  // of three; the header reads element 2 for its favourite button.
  if (!actionStatusArr_.isEmpty()) return actionStatusArr_;
  return {QString(""), QString(""), QString("")};
}

// Section 0 holds the poster and the pictures, 1 the text rows, 2 the actions and the likers, 3
// the comments. Row counts, cells, heights and taps all switch on these numbers, so they must
// change together.
int SupplyDetailViewController::numberOfSectionsInTableView(ui::TableView *) { return 4; }

int SupplyDetailViewController::numberOfRowsInSection(ui::TableView *, int section) {
  switch (section) {
    case 0: return 2;
    case 1: return 3;
    // The likers row exists only while giveYesArray_ has entries; a change between empty and not
    // empty changes the row count, so the table must be reloaded with it.
    case 2: return giveYesArray_.isEmpty() ? 1 : 2;
    case 3: return int(PLMutableArr_.size());
    default: return 0;
  }
}

// A dequeued cell may still show another row's data, so each branch sets its values again whether
// the cell is new or reused. The qobject_cast gives null for no cell or one of another class, and
// a new one is then built.
ui::TableViewCell *SupplyDetailViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                     const ui::IndexPath &indexPath) {
  using namespace supplydetail;
  const int section = indexPath.section, row = indexPath.row;
  if (section == 0 && row == 0) {
    auto *cell = qobject_cast<SupplyHeaderCell *>(tableView->dequeueReusableCellWithIdentifier(kHeaderId));
    if (!cell) cell = new SupplyHeaderCell(ui::TableViewCell::CellStyle::Default, kHeaderId);
    cell->setDelegate(this);
    cell->setSupplyDic(supplyDetailDic_);
    // The avatar path comes from supplyDic_, while the name, gender and ID the header uses come
    // from supplyDetailDic_.
    cell->setHeadImgStr(SupplyDemandPost::text(supplyDic_, QStringLiteral("HeadImg")));
    cell->setActionStatusArr(flagsOrBlanks());
    return cell;
  }
  if (section == 0) {
    auto *cell = qobject_cast<SupplyImgsCell *>(tableView->dequeueReusableCellWithIdentifier(kImagesId));
    if (!cell) cell = new SupplyImgsCell(ui::TableViewCell::CellStyle::Default, kImagesId);
    cell->setDelegate(this);
    cell->setSupplyDic(supplyDetailDic_);
    return cell;
  }
  if (section == 1) {
    auto *cell = qobject_cast<SupplyContentCell *>(tableView->dequeueReusableCellWithIdentifier(kContentId));
    if (!cell) cell = new SupplyContentCell(ui::TableViewCell::CellStyle::Default, kContentId);
    // value() gives an empty default past the end of a list, so the three fixed rows can be built
    // before the titles and details are filled.
    cell->setTitleString(supplyDetailTitleArr_.value(row));
    cell->setDetailString(supplyDetailDetailArr_.value(row));
    // Row 1 is the one that opens the address page when tapped. The other rows set None
    // explicitly, because a reused cell may still carry the arrow.
    cell->setAccessoryType(row == 1 ? ui::TableViewCell::AccessoryType::DisclosureIndicator
                                    : ui::TableViewCell::AccessoryType::None);
    return cell;
  }
  if (section == 2 && row == 0) {
    auto *cell = qobject_cast<SupplyActionCell *>(tableView->dequeueReusableCellWithIdentifier(kActionId));
    if (!cell) cell = new SupplyActionCell(ui::TableViewCell::CellStyle::Default, kActionId);
    cell->setDelegate(this);
    cell->setActionSumArr(actionMutableArr_.isEmpty() ? QVariantList{QString(""), QString(""), QString("")}
                                                      : actionMutableArr_);
    cell->setActionStatusArr(flagsOrBlanks());
    return cell;
  }
  if (section == 2) {
    auto *cell = qobject_cast<SupplyGiveYesCell *>(tableView->dequeueReusableCellWithIdentifier(kGiveYesId));
    if (!cell) cell = new SupplyGiveYesCell(ui::TableViewCell::CellStyle::Default, kGiveYesId);
    cell->setGiveYesArr(giveYesArray_);
    return cell;
  }
  auto *cell = qobject_cast<SupplyCommentCell *>(tableView->dequeueReusableCellWithIdentifier(kCommentId));
  if (!cell) cell = new SupplyCommentCell(ui::TableViewCell::CellStyle::Default, kCommentId);
  cell->setPLDic(PLMutableArr_.value(row).toMap());
  return cell;
}

double SupplyDetailViewController::heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  // Every height for the list's own width.
  const double w = tableView->viewport()->width();
  switch (indexPath.section) {
    case 0:
      return indexPath.row == 0 ? SupplyHeaderCell::cellHeight(w)
                                : SupplyImgsCell::cellHeightWithSupplyDic(supplyDetailDic_, w);
    case 1:
      // Without details the section keeps its three rows but they take no room, which matches the
      // fixed row count above.
      if (supplyDetailDetailArr_.isEmpty()) return 0;
      return SupplyContentCell::cellHeightWithDetailString(supplyDetailDetailArr_.value(indexPath.row), w);
    case 2: return indexPath.row == 0 ? SupplyActionCell::cellHeight(w) : SupplyGiveYesCell::cellHeight(w);
    case 3: {
      // Every action reloads the table: a long thread is measured once for
      // each width and growth (the comments' font grows with the window).
      if (commentHeightsFor_.update(w)) commentHeights_.clear();
      const QVariantMap comment = PLMutableArr_.value(indexPath.row).toMap();
      // The key is the string made from the comment, not its row number, so cached heights stay
      // usable when rows are added or removed, and comments with equal strings share one
      // measurement. The clearing above must come before this lookup, since it would invalidate
      // the iterator.
      const QString key = SupplyCommentCell::textForComment(comment);
      auto it = commentHeights_.constFind(key);
      if (it == commentHeights_.constEnd())
        it = commentHeights_.insert(key, SupplyCommentCell::cellHeightWithDic(comment, w));
      return it.value();
    }
    default: return 0;
  }
}

void SupplyDetailViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  // Deselecting comes first so that the highlight goes away whichever branch returns below.
  tableView->deselectRowAtIndexPath(indexPath, true);
  if (indexPath.section == 1 && indexPath.row == 1) {
    auto *vc = new SupplyOrDemandAddressViewController;
    vc->setDataSource(supplyDetailDic_);
    // The page has no parent yet, so without a navigation controller to take it, it is deleted
    // here.
    if (ui::NavigationController *nav = navigationController()) nav->pushViewController(vc, true);
    else delete vc;
    return;
  }
  if (indexPath.section != 3) return;
  const QVariantMap comment = PLMutableArr_.value(indexPath.row).toMap();
  // Ids compared as texts; one's own comment is deleted by swiping instead.
  if (comment.isEmpty() || SupplyViewKit::isOwnId(comment.value(QStringLiteral("DiscussCRUID")))) return;
  // sendType_ 1 together with selectedRow_ records which comment is being answered. The row is an
  // index into PLMutableArr_, so it names the same comment only while that list keeps its order.
  sendType_ = 1;
  selectedRow_ = indexPath.row;
  // A comment by "Li" gives the hint "回复Li".
  chatView()->setPlaceHolder(QStringLiteral("回复%1").arg(Value::text(comment.value(QStringLiteral("DiscussCRUName")))));
  focusCommentBar();
}

// Scrolling abandons a reply begun by tapping a comment: the focus, the mode and the hint are
// reset together, so the bar never names a person while sendType_ is 0. selectedRow_ keeps its old
// value.
void SupplyDetailViewController::scrollViewDidScroll(ui::TableView *) {
  chatView()->PLTF()->clearFocus();
  sendType_ = 0;
  chatView()->setPlaceHolder(kReplyOwnerHint);
}
