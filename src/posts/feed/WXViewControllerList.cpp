// The feed page loading: the request for each kind of feed, its pages, pull to refresh and more.
#include "WXViewController.h"
#include "ImChatService.h"
#include "WXViewControllerKit.h"

#include "AddStateViewController.h"
#include "BarButtonItem.h"
#include "HostConfig.h"
#include "ImClient.h"
#include "ImMessage.h"
#include "LoginManager.h"
#include "MessageReadManager.h"
#include "NavigationController.h"
#include "NetWorkingManager.h"
#include "NSStringNow.h"
#include "OverlayHud.h"
#include "OverlayHudAdd.h"
#include "PullRefresh.h"
#include "Screen.h"
#include "SessionStore.h"
#include "StatusPostItem.h"
#include "StatusPostPages.h"
#include "UIAlertControllerShow.h"
#include "Value.h"

QVariantMap WXViewController::getPragma() {
  const QString me = SessionStore::memberId();
  QVariantMap p;
  p.insert(QStringLiteral("PageIndex"), QString::number(pageIndex_));
  p.insert(QStringLiteral("cruid"), me);
  p.insert(QStringLiteral("order"),
           type_ == kCircleFriendsFeed && keyWord_ == WXViewControllerKit::kFeedHeatOrder ? QStringLiteral("2") : QStringLiteral("1"));
  QString code;
  switch (type_) {
    case kFriendsFeed:
      code = QStringLiteral("2");
      setTitle(WXViewControllerKit::kFeedFriendsTitle);
      p.insert(QStringLiteral("ids"), buddynames_);
      break;
    case kCircleFriendsFeed:
      code = QStringLiteral("1");
      setTitle(WXViewControllerKit::kFeedCircleTitle);
      break;
    case kFollowedFeed:
      code = QStringLiteral("3");
      setTitle(WXViewControllerKit::kFeedFollowed);
      break;
    case kSearchFeed:
      code = QStringLiteral("9");
      setTitle(QStringLiteral("圈友动态检索"));
      break;
    default:  // one member's posts, kinds 1 and 5
      if (cruid_ == me) {
        code = QStringLiteral("6");
        setTitle(QStringLiteral("我的动态"));
        p.insert(QStringLiteral("ids"), cruid_);
      } else {
        setTitle(QStringLiteral("Ta的动态"));
        const bool friendOf = buddynames_.split(QLatin1Char(',')).contains(cruid_);
        code = friendOf ? QStringLiteral("4") : QStringLiteral("5");
        p.insert(QStringLiteral("ids"), friendOf ? buddynames_ : cruid_);
        p.insert(QStringLiteral("Friends"), cruid_);
      }
  }
  p.insert(QStringLiteral("type"), code);
  if (selectedButton_) selectedButton_->setText(title());
  para_ = p;
  return p;
}

QVariantMap WXViewController::listParameters() {
  if (type_ != kSearchFeed) return getPragma();
  requestDic_.insert(QStringLiteral("PageIndex"), QString::number(pageIndex_));
  return requestDic_;
}

void WXViewController::initData() {
  contentDataSource_.clear();
  tableDataSource_.clear();
  dataSource_.clear();
  OverlayHudAdd::showWithMessage(WXViewControllerKit::kFeedLoading, view());
  if (type_ == kFriendsFeed || type_ == kMemberFeed || type_ == kFollowedMemberFeed) return fetchBuddiesThenLoad();
  sendList(ListMode::First);
}

void WXViewController::fetchBuddiesThenLoad() {
  QPointer<WXViewController> self(this);
  // The list request waits for the friends: the friends' ids go into "ids".
  listRunning_ = true;
  const quint64 ticket = loads_.leave();
  ImClient::shared().chatService().fetchContactsAsync([self, ticket](const ImContactList &contacts, const ImError &error) {
    // The friends only name whose posts to ask for: a change since changes nothing here.
    if (!self || self->loads_.land(ticket) == ListLoads::Answer::Drop) return;
    self->listRunning_ = false;
    if (error.isError()) {
      ui::OverlayHud::hideOn(self->view(), true);
      UIAlertControllerShow::showWithMessage(QStringLiteral("好友列表拉取失败,退出重试"), self, [self] {
        if (!self) return;
        ui::NavigationController *nav = self->navigationController();
        if (nav && nav->topViewController() == self) nav->popViewController(true);
      });
      return;
    }
    QString names = SessionStore::memberId();
    for (const ImContact &c : contacts) names += QLatin1Char(',') + c.account;
    self->buddynames_ = names;
    self->sendList(ListMode::First);
  });
}

void WXViewController::sendList(ListMode mode) {
  // A refresh that fails keeps the rows shown, so it keeps their page too:
  // the next pull-up must not ask for page 1 again.
  if (mode == ListMode::Refresh && !(listRunning_ && runningMode_ == ListMode::Refresh))
    pageBeforeRefresh_ = pageIndex_;
  if (mode == ListMode::Refresh) pageIndex_ = 1;
  runningMode_ = mode;
  const QVariantMap params = listParameters();
  setTitleTouches(false);
  listRunning_ = true;
  // A newer request makes the older one's reply stale, and so does a change
  // of the member's own (a deleted post, a like, a dislike) since it left: a
  // first page is asked again; a next page is taken without the posts
  // deleted since (asked again by its number, it would skip as many).
  const quint64 ticket = loads_.leave();
  QPointer<WXViewController> self(this);
  auto takes = [self, mode, ticket] {
    const ListLoads::Answer answer = self->loads_.land(ticket);
    if (answer == ListLoads::Answer::Drop) return false;
    if (answer == ListLoads::Answer::Take || mode == ListMode::More) return true;
    self->sendList(mode);
    return false;
  };
  NetWorkingManager::postWithURLString(
      URLString_, params,
      [self, mode, ticket, takes](const QVariant &reply) {
        if (self && takes()) self->handleList(mode, reply, self->loads_.removedSince(ticket));
      },
      [self, mode, takes](const WebError &error) {
        if (self && takes()) self->handleListFailure(mode, error.description());
      });
  if (mode == ListMode::More) ui::OverlayHud::hideOn(view(), true);
}

void WXViewController::finishRequest(ListMode mode) {
  listRunning_ = false;
  ui::OverlayHud::hideOn(view(), true);
  setTitleTouches(true);
  if (!mainTable_) return;
  if (mode == ListMode::More)
    PullRefresh::endPullUp(mainTable_);
  else
    PullRefresh::endPullDown(mainTable_);
}

QList<WFMessageBodyPtr> WXViewController::modelsOf(const QVariantList &records) const {
  QList<WFMessageBodyPtr> out;
  const QString me = SessionStore::memberId();
  const QString host = HostConfig::apiHost();
  for (const QVariant &v : records) {
    const QVariantMap record = v.toMap();
    const QVariant head = record.value(QStringLiteral("HeadImg"));
    if (!Value::isNull(head) && !Value::isMissing(head))
      NSStringNow::saveUserImgURL(head, Value::str(record.value(QStringLiteral("fbz_ID"))));
    out << StatusPostItem::messageBody(record, me, host);
  }
  return out;
}

void WXViewController::handleList(ListMode mode, const QVariant &reply, const QSet<QString> &gone) {
  const QVariantMap map = reply.toMap();
  finishRequest(mode);
  if (Value::longLongValue(map.value(QStringLiteral("Result"))) < 1) {
    if (mode == ListMode::Refresh) pageIndex_ = pageBeforeRefresh_;
    UIAlertControllerShow::showWithMessage(WXViewControllerKit::kFeedFetchFailed, this, [] {});
    return;
  }
  QVariantList records;
  for (const QVariant &v : map.value(QStringLiteral("Data")).toList())
    if (Value::isMap(v) && !gone.contains(Value::text(v.toMap().value(QStringLiteral("ID"))))) records << v;
  if (mode == ListMode::More) {
    if (records.isEmpty()) return showHint(QStringLiteral("没有更多数据了"));
    ++pageIndex_;
    dataSource_.append(records);
    const QList<WFMessageBodyPtr> models = modelsOf(records);
    contentDataSource_.append(models);
    calculateHeight(models);
    return;
  }
  dataSource_ = records;
  contentDataSource_.clear();
  tableDataSource_.clear();
  if (records.isEmpty()) {
    if (mode == ListMode::Refresh) pageIndex_ = 2;
    showHint(QStringLiteral("没有数据"));
    if (mainTable_) mainTable_->reloadData();
    return;
  }
  pageIndex_ = 2;
  const QList<WFMessageBodyPtr> models = modelsOf(records);
  contentDataSource_ = models;
  initTableview();
  calculateHeight(models);
}

void WXViewController::handleListFailure(ListMode mode, const QString &error) {
  finishRequest(mode);
  if (mode == ListMode::Refresh) pageIndex_ = pageBeforeRefresh_;
  const QString text = mode == ListMode::First ? error
                       : mode == ListMode::Refresh ? QStringLiteral("刷新失败")
                                                   : QStringLiteral("加载失败");
  UIAlertControllerShow::showWithMessage(text, this, [] {});
}

void WXViewController::calculateHeight(const QList<WFMessageBodyPtr> &models) {
  // For the page's own width, which the list spans.
  const double w = view()->width();
  // Rows measured before at another width or growth are measured again when the list asks them.
  const bool sameWidth = !tableDataSource_.setRowWidth(w);
  const int from = int(tableDataSource_.size());
  const ui::LaidOutSize size = ui::LaidOutSize::at(w);
  for (const WFMessageBodyPtr &m : models) tableDataSource_.append(StatusPostPages::layout(m, size));
  ui::OverlayHud::hideOn(view(), true);
  if (dataSource_.size() != tableDataSource_.size() || !mainTable_) return;
  // A page appended: only its rows are asked; rows still waiting for their
  // heights at a new width keep waiting.
  if (from > 0 && sameWidth && mainTable_->numberOfRowsInSection(0) == from) {
    QList<ui::IndexPath> added;
    for (int row = from; row < tableDataSource_.size(); ++row) added << ui::IndexPath{0, row};
    mainTable_->insertRowsAtIndexPaths(added);
    return;
  }
  mainTable_->reloadData();
}

void WXViewController::initTableview() {
  if (mainTable_ || contentDataSource_.isEmpty()) return;
  ui::TableView *table = StatusPostPages::postTable(this, tableFrame(), this, this, [this] { tableviewRefeshData(); });
  QPointer<WXViewController> self(this);
  PullRefresh::addPullUp(table, [self] {
    if (self) self->tableViewLoadMoreData();
  });
  if (title() == WXViewControllerKit::kFeedFriendsTitle)
    table->setSeparatorColor(QColor(12, 176, 50));
  else if (title() == WXViewControllerKit::kFeedCircleTitle)
    table->setSeparatorColor(QColor(52, 141, 185));
  table->show();
  mainTable_ = table;
  if (searchView_) searchView_->raise();
}

void WXViewController::tableviewRefeshData() {
  OverlayHudAdd::showWithMessage(WXViewControllerKit::kFeedLoading, view());
  requestDic_.insert(QStringLiteral("PageIndex"), QStringLiteral("1"));
  sendList(ListMode::Refresh);
}

void WXViewController::tableViewLoadMoreData() {
  // One list request at a time: a page asked for during a refresh would
  // land on the wrong list.
  if (listRunning_) {
    if (mainTable_) PullRefresh::endPullUp(mainTable_);
    return;
  }
  sendList(ListMode::More);
}
