// The post detail page table: its rows and cells, and the pages its taps open.
#include "WXViewDetailController.h"

#include "BarButtonItem.h"
#include "FollowedIdList.h"
#include "ImageNamed.h"
#include "ImChatService.h"
#include "JsonText.h"
#include "MessageReadManager.h"
#include "NavigationController.h"
#include "PageOpener.h"
#include "PullRefresh.h"
#include "SessionStore.h"
#include "StatusPostItem.h"
#include "StatusPostPages.h"
#include "Value.h"
#include "WFPopView.h"
#include "YMButton.h"

void WXViewDetailController::initTableview() {
  // The table is built once, and not before there is a post to show; further calls return here.
  if (mainTable_ || contentDataSource_.isEmpty()) return;
  ui::TableView *table =
      StatusPostPages::postTable(this, view()->rect(), this, this, [this] { tableviewRefeshData(); });
  table->show();
  mainTable_ = table;
  // The table has just been added on top of the view, so the report panel is raised above it
  // again.
  report_.raise();
}

// Adds up the height of a row from the parts measured earlier. For example, replies 50, pictures
// 80, text 40, likes 20 and islessLimit false give 50 + 70 + 80 + 20 = 220, then + 30 + 40 + 30 =
// 320, + 20 + 8 = 348, and 338 after the final 10. A part that changes must be measured again
// before the table reloads.
double WXViewDetailController::rowHeight(const YMTextData &d) {
  float h = float(d.replyHeight) + 70 + float(d.showImageHeight) + 20;
  if (!d.islessLimit) h += 30;
  // With foldOrNot true the row takes shuoshuoHeight, otherwise unFoldShuoHeight; changeFoldState
  // relies on this to resize the row.
  h += float(d.foldOrNot ? d.shuoshuoHeight : d.unFoldShuoHeight);
  h += 30;
  h += float(d.favourHeight);
  // The gap of 8 belongs to the likes and is left out when there are none.
  if (d.favourHeight != 0) h += 8;
  return h - 10;
}

int WXViewDetailController::numberOfRowsInSection(ui::TableView *, int) { return int(tableDataSource_.size()); }

double WXViewDetailController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
  if (indexPath.row < 0 || indexPath.row >= tableDataSource_.size()) return 0;
  return rowHeight(tableDataSource_.at(indexPath.row));
}

ui::TableViewCell *WXViewDetailController::cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  // The cast holds because the cells registered under this identifier are created as
  // YMTableViewCell on the next line.
  auto *cell = static_cast<YMTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(YMTableViewCell::kReuseIdentifier));
  if (!cell) cell = YMTableViewCell::initWithStyle(ui::TableViewCell::CellStyle::Default, YMTableViewCell::kReuseIdentifier, QString());
  const int row = indexPath.row;
  // The table needs a cell even for a row that is no longer there, so it gets one that has not
  // been filled.
  if (row < 0 || row >= tableDataSource_.size()) return cell;
  const QVariantMap &r = dataSource_;
  StatusPostPages::fillRow(cell, r, indexPath, this, this, [this](YMButton *b) { replyAction(b); },
                           &tableDataSource_.at(row));

  // Badges: sex, credit points, the verified mark, medals; the member's own
  // from his own record.
  const bool own = isOwn(r.value(QStringLiteral("fbz_ID")));
  QStringList badges;
  if (own) {
    const QVariantMap me = SessionStore::userInfoRecord();
    // The values from the member's record choose between pairs: sex 1 gives "nan", else "nv"; a
    // total of 600 gives "xinliang", 599 "xinhui"; one gold medal is enough for "jinpai". "shen"
    // is always included for the member's own post.
    badges = {Value::longLongValue(me.value(QStringLiteral("sex"))) == 1 ? QStringLiteral("nan") : QStringLiteral("nv"),
              Value::longLongValue(me.value(QStringLiteral("yhzhdf_Total"))) >= 600 ? QStringLiteral("xinliang")
                                                                                   : QStringLiteral("xinhui"),
              QStringLiteral("shen"),
              Value::longLongValue(me.value(QStringLiteral("goldMedalNum"))) >= 1 ? QStringLiteral("jinpai")
                                                                                 : QStringLiteral("yinpai")};
  } else {
    badges = StatusPostPages::posterBadges(r);
  }
  StatusPostPages::setBadges(cell, badges);
  ui::Button *follow = cell->attentionButton();
  // Hidden and selected are both set on every pass, as a reused cell still carries the state of
  // its former row. The button shows only for type 2 and for another member's post.
  follow->setHidden(type_ != 2 || own);
  follow->setSelected(FollowedIdList::isFollowed(Value::text(r.value(QStringLiteral("fbz_ID"))), r.value(QStringLiteral("yl4"))));
  cell->friendOrNotLabel()->hide();
  return cell;
}

void WXViewDetailController::scrollViewDidScroll(ui::TableView *) {
  // The action bar was placed beside a button that moves with the rows, so scrolling closes it.
  if (operationView_) operationView_->dismiss();
}

// ---- navigation ----

void WXViewDetailController::userHeaderViewTapedWithIndex(int) {
  if (dataSource_.isEmpty()) return;
  StatusPostPages::openMember(this, Value::str(dataSource_.value(QStringLiteral("fbz_ID"))));
}

// Finds the member behind a tapped name. Index -1 means the name stands among the likers;
// otherwise it is the position of the comment that holds it. If no id is found, no page opens.
void WXViewDetailController::showPeopleWithName(const QString &name, int index, int) {
  QString id;
  if (index == -1) {
    // Likers are matched by name, and the first match wins.
    for (const QVariant &v : StatusPostItem::jsonList(dataSource_.value(QStringLiteral("yl0")))) {
      const QVariantMap liker = v.toMap();
      if (Value::text(liker.value(QStringLiteral("CRUName"))) != name) continue;
      id = Value::text(liker.value(QStringLiteral("CRUID")));
      break;
    }
  } else if (!tableDataSource_.isEmpty() && tableDataSource_.first().messageBody()) {
    const QList<WFReplyBody> &replies = tableDataSource_.first().messageBody()->posterReplies;
    if (index < replies.size()) {
      const WFReplyBody &r = replies.at(index);
      // A comment can hold two names, the member answered and the writer. The answered one is
      // compared first, so it is chosen if both names are the same.
      if (r.repliedUser == name)
        id = r.repliedUserID;
      else if (r.replyUser == name)
        id = r.replyUserID;
    }
  }
  if (!id.isEmpty()) StatusPostPages::openMember(this, id);
}

void WXViewDetailController::showImageViewWithImageViews(const QStringList &paths, int index) {
  StatusPostPages::showLargePictures(paths, index);
}

void WXViewDetailController::changeFoldState(const YMTextData &data, int row) {
  if (operationView_) operationView_->dismiss();
  if (row < 0 || row >= tableDataSource_.size()) return;
  // The row is replaced by the data handed over, with its new fold state. The reload makes the
  // table ask for the height again, which rowHeight takes from that state.
  tableDataSource_[row] = data;
  if (mainTable_) mainTable_->reloadData();
}
