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
#include "WXViewController.h"
#include "YMButton.h"

void WXViewDetailController::initTableview() {
  if (mainTable_ || contentDataSource_.isEmpty()) return;
  auto *table = new ui::TableView(ui::TableView::Style::Plain, view());
  table->setGeometry(view()->rect());
  table->setDataSource(this);
  table->setDelegate(this);
  table->setTableFooterView(new QWidget);
  QPointer<WXViewDetailController> self(this);
  PullRefresh::addPullDown(table, [self] {
    if (self) self->tableviewRefeshData();
  });
  table->show();
  mainTable_ = table;
  if (backgroundView_) backgroundView_->raise();
  if (reportTable_) reportTable_->raise();
}

double WXViewDetailController::rowHeight(const YMTextData &d) {
  float h = float(d.replyHeight) + 70 + float(d.showImageHeight) + 20;
  if (!d.islessLimit) h += 30;
  h += float(d.foldOrNot ? d.shuoshuoHeight : d.unFoldShuoHeight);
  h += 30;
  h += float(d.favourHeight);
  if (d.favourHeight != 0) h += 8;
  return h - 10;
}

int WXViewDetailController::numberOfRowsInSection(ui::TableView *, int) { return int(tableDataSource_.size()); }

double WXViewDetailController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
  if (indexPath.row < 0 || indexPath.row >= tableDataSource_.size()) return 0;
  return rowHeight(tableDataSource_.at(indexPath.row));
}

ui::TableViewCell *WXViewDetailController::cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  auto *cell = static_cast<YMTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(YMTableViewCell::kReuseIdentifier));
  if (!cell) cell = YMTableViewCell::initWithStyle(ui::TableViewCell::CellStyle::Default, YMTableViewCell::kReuseIdentifier, QString());
  const int row = indexPath.row;
  if (row < 0 || row >= tableDataSource_.size()) return cell;
  const QVariantMap &r = dataSource_;
  cell->address()->setText(Value::text(r.value(QStringLiteral("Addresss"))));
  cell->setStamp(row);
  cell->replyBtn()->setAppendIndexPath(indexPath);
  cell->replyBtn()->disconnect(this);
  QPointer<WXViewDetailController> self(this);
  QPointer<YMButton> button = cell->replyBtn();
  QObject::connect(cell->replyBtn(), &ui::Button::touchUpInside, this, [self, button] {
    if (self && button) self->replyAction(button);
  });
  cell->setDelegate(this);
  cell->setYMViewWith(tableDataSource_.at(row));

  // Badges: sex, credit points, the verified mark, medals; the member's own
  // from his own record.
  const bool own = isOwn(r.value(QStringLiteral("fbz_ID")));
  QStringList badges;
  if (own) {
    const QVariantMap me = SessionStore::userInfoRecord();
    badges = {Value::longLongValue(me.value(QStringLiteral("sex"))) == 1 ? QStringLiteral("nan") : QStringLiteral("nv"),
              Value::longLongValue(me.value(QStringLiteral("yhzhdf_Total"))) >= 600 ? QStringLiteral("xinliang")
                                                                                   : QStringLiteral("xinhui"),
              QStringLiteral("shen"),
              Value::longLongValue(me.value(QStringLiteral("goldMedalNum"))) >= 1 ? QStringLiteral("jinpai")
                                                                                 : QStringLiteral("yinpai")};
  } else {
    const QVariant sex = r.value(QStringLiteral("yl11"));
    const bool male = Value::isNull(sex) || Value::isMissing(sex) || Value::longLongValue(sex) == 1;
    const QVariantMap outer = JsonText::parseText(Value::text(r.value(QStringLiteral("yl7")))).toMap();
    const QVariantMap inner = JsonText::parseText(Value::text(outer.value(QStringLiteral("a")))).toMap();
    badges = {male ? QStringLiteral("nan") : QStringLiteral("nv"),
              Value::longLongValue(inner.value(QStringLiteral("ybp_tj_total"))) >= 600 ? QStringLiteral("xinliang")
                                                                                      : QStringLiteral("xinhui"),
              QStringLiteral("shen"),
              Value::longLongValue(outer.value(QStringLiteral("goldMedalNum"))) >= 1 ? QStringLiteral("jinpai")
                                                                                    : QStringLiteral("yinpai")};
  }
  for (int i = 0; i < badges.size(); ++i) {
    cell->button(i)->setBackgroundImage(ui::Image::named(badges.at(i)), ui::Button::State::Normal, 0, 0);
    cell->button(i)->setProperty("imageName", badges.at(i));
  }
  ui::Button *follow = cell->attentionButton();
  follow->setHidden(type_ != 2 || own);
  follow->setSelected(FollowedIdList::isFollowed(Value::text(r.value(QStringLiteral("fbz_ID"))), r.value(QStringLiteral("yl4"))));
  cell->friendOrNotLabel()->hide();
  return cell;
}

void WXViewDetailController::scrollViewDidScroll(ui::TableView *) {
  if (operationView_) operationView_->dismiss();
}

// ---- navigation ----

void WXViewDetailController::userHeaderViewTapedWithIndex(int) {
  if (dataSource_.isEmpty()) return;
  if (ui::NavigationController *nav = navigationController())
    nav->pushViewController(
        pages::make(pages::MemberDetail{Value::str(dataSource_.value(QStringLiteral("fbz_ID")))}), true);
}

void WXViewDetailController::showPeopleWithName(const QString &name, int index, int) {
  QString id;
  if (index == -1) {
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
      if (r.repliedUser == name)
        id = r.repliedUserID;
      else if (r.replyUser == name)
        id = r.replyUserID;
    }
  }
  if (id.isEmpty()) return;
  if (ui::NavigationController *nav = navigationController())
    nav->pushViewController(pages::make(pages::MemberDetail{id}), true);
}

void WXViewDetailController::showImageViewWithImageViews(const QStringList &paths, int index) {
  int at = -1;
  const QVariantList urls = WXViewController::largePictureURLs(paths, index, &at);
  if (urls.isEmpty()) return;
  MessageReadManager::defaultManager().showBrowserWithImages(urls, qMax(0, at));
}

void WXViewDetailController::changeFoldState(const YMTextData &data, int row) {
  if (operationView_) operationView_->dismiss();
  if (row < 0 || row >= tableDataSource_.size()) return;
  tableDataSource_[row] = data;
  if (mainTable_) mainTable_->reloadData();
}
