// The feed page table: its rows, their cells and heights, and opening a post's detail.
#include "WXViewController.h"
#include "WXViewControllerKit.h"

#include "ImageNamed.h"
#include "ImChatService.h"
#include "JsonText.h"
#include "MessageReadManager.h"
#include "NavigationController.h"
#include "ProfileCompletionGate.h"
#include "PullRefresh.h"
#include "SessionStore.h"
#include "StatusPostItem.h"
#include "StatusPostPages.h"
#include "Value.h"
#include "WFPopView.h"
#include "YMButton.h"

QString WXViewController::getZandPLNumberStr(const QVariantMap &record) const {
  const qint64 likes = StatusPostItem::jsonList(record.value(QStringLiteral("yl0"))).size();
  const qint64 comments = StatusPostItem::jsonList(record.value(QStringLiteral("yl9"))).size();
  const qint64 dislikes = StatusPostItem::despise(record);
  bool shown;
  if (type_ == kMemberFeed)
    shown = cruid_ == SessionStore::memberId() && dislikes >= 1;
  else
    shown = dislikes >= 5;
  if (shown) return QStringLiteral("赞:%1 | 评论:%2 | 踩:%3").arg(likes).arg(comments).arg(dislikes);
  return QStringLiteral("赞:%1 | 评论:%2").arg(likes).arg(comments);
}

double WXViewController::rowHeight(const YMTextData &d) {
  return d.replyHeight + 70 + d.showImageHeight + 20 + (d.islessLimit ? 0 : 30) +
         (d.foldOrNot ? d.shuoshuoHeight : d.unFoldShuoHeight) + 30 + d.favourHeight + (d.favourHeight == 0 ? 30 : 8);
}

int WXViewController::detailTypeForRow(int row) const {
  const QVariantMap r = dataSource_.value(row).toMap();
  if (ownId(r.value(QStringLiteral("fbz_ID")))) return 3;
  switch (type_) {
    case kCircleFriendsFeed:
      return 1;
    case kFollowedFeed:
      return 2;
    case kFollowedMemberFeed:
      return 1;
    default:
      return Value::longLongValue(r.value(QStringLiteral("qxState"))) == 1 ? 1 : 0;
  }
}

void WXViewController::shouldRefreshWithData(const QVariantMap &record) {
  // The post's own row: after a refresh or another order the row it was
  // opened from may hold another post.
  const int row = rowOfPost(Value::text(record.value(QStringLiteral("ID"))));
  if (row < 0) return;
  dataSource_[row] = record;
  if (mainTable_) mainTable_->reloadData();
}

int WXViewController::numberOfRowsInSection(ui::TableView *, int) { return int(tableDataSource_.size()); }

ui::TableViewCell *WXViewController::cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  auto *cell = static_cast<YMTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(YMTableViewCell::kReuseIdentifier));
  if (!cell)
    cell = YMTableViewCell::initWithStyle(ui::TableViewCell::CellStyle::Default, YMTableViewCell::kReuseIdentifier,
                                          QStringLiteral("1"));
  const int row = indexPath.row;
  if (row < 0 || row >= dataSource_.size()) return cell;
  const QVariantMap r = dataSource_.at(row).toMap();
  cell->setOutSideStringForLabel(getZandPLNumberStr(r));
  StatusPostPages::fillRow(cell, r, indexPath, this, this, [this](YMButton *b) { replyAction(b); },
                           row < tableDataSource_.size() ? &tableDataSource_.at(row) : nullptr);
  // Badges: sex, credit points, the verified mark, medals.
  StatusPostPages::setBadges(cell, StatusPostPages::posterBadges(r));

  ui::Button *follow = cell->attentionButton();
  const bool followable = (type_ == kCircleFriendsFeed || type_ == kFollowedFeed || type_ == kSearchFeed) &&
                          !ownId(r.value(QStringLiteral("fbz_ID")));
  follow->setHidden(!followable);
  follow->setSelected(dealCellAttentionButtonSelectedWithCRUID(Value::text(r.value(QStringLiteral("fbz_ID"))),
                                                              r.value(QStringLiteral("yl14"))));

  cell->replyImageView()->hide();
  if (cell->favourText()) cell->favourText()->move(cell->favourText()->pos() + QPoint(0, 15));
  cell->favourImage()->move(cell->favourImage()->pos() + QPoint(0, 15));

  QLabel *kindLabel = cell->friendOrNotLabel();
  if (type_ == kMemberFeed) {
    const bool everybody = Value::longLongValue(r.value(QStringLiteral("qxState"))) == 1;
    kindLabel->setText(everybody ? WXViewControllerKit::kFeedCircleTitle : WXViewControllerKit::kFeedFriendsTitle);
    const QColor c = everybody ? QColor(52, 141, 185) : QColor(12, 176, 50);
    kindLabel->setStyleSheet(
        QStringLiteral("color: rgb(%1,%2,%3); background: transparent;").arg(c.red()).arg(c.green()).arg(c.blue()));
    kindLabel->show();
  } else {
    kindLabel->hide();
  }
  return cell;
}

double WXViewController::heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  const int row = indexPath.row;
  if (row < 0 || row >= tableDataSource_.size()) return 0;
  // A row on screen or beside the rows there is about to show: its height
  // comes from the full layout its cell then takes (kept with the last rows
  // shown), so that at a new width it is laid out once, not once for its
  // height and again for its cell. A row far from sight is measured and let go.
  const QList<ui::IndexPath> shown = tableView ? tableView->indexPathsForVisibleRows() : QList<ui::IndexPath>();
  if (!shown.isEmpty() && row >= shown.first().row - kRowsNearSight && row <= shown.last().row + kRowsNearSight)
    return rowHeight(tableDataSource_.at(row));
  return tableDataSource_.height(row);
}

void WXViewController::pushDetail(int row, int type, bool pl) {
  selectedRow_ = row;
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  WXViewDetailController *page =
      WXViewDetailController::initWithID(Value::str(dataSource_.value(row).toMap().value(QStringLiteral("ID"))), type, pl);
  page->setDelegate(this);
  nav->pushViewController(page, true);
}

void WXViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row < 0 || indexPath.row >= dataSource_.size()) return;
  // A tap on the avatar, a text, a name or a picture went to that view.
  if (auto *cell = qobject_cast<YMTableViewCell *>(tableView->cellForRowAtIndexPath(indexPath)))
    if (cell->tapTaken()) return;
  if (!ProfileCompletionGate::check(gatePresenter())) return;
  pushDetail(indexPath.row, detailTypeForRow(indexPath.row), false);
}

void WXViewController::scrollViewDidScroll(ui::TableView *) {
  if (operationView_) operationView_->dismiss();
}
