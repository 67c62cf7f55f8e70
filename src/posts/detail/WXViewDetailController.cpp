#include "WXViewDetailController.h"

#include <algorithm>

#include "ApiHttpClient.h"
#include "BackGroundView.h"
#include "BarButtonItem.h"
#include "Dispatch.h"
#include "FollowedIdList.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImageNamed.h"
#include "JsonText.h"
#include "LoginManager.h"
#include "Log.h"
#include "MessageReadManager.h"
#include "NSStringNow.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NetWorkingManager.h"
#include "NotificationCenter.h"
#include "PageOpener.h"
#include "ProfileCompletionGate.h"
#include "PullRefresh.h"
#include "ReportRequest.h"
#include "Screen.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "StatusPostItem.h"
#include "StatusPostPages.h"
#include "StatusPostRequests.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "UIAlertControllerShow.h"
#include "Value.h"
#include "ViewAnimator.h"
#include "WFActionSheet.h"
#include "WFPopView.h"
#include "WXViewController.h"
#include "YMButton.h"

#include <QElapsedTimer>

namespace {
const QString kLoadFailed = QStringLiteral("数据加载失败，请重试");
const QString kPostGone = QStringLiteral("该动态已被删除或不再对你可见");
constexpr qint64 kPostGoneResult = -404;
const QString kActionChanged = QStringLiteral("shuoShuoActionChanged");
constexpr double kReportSlideSeconds = 0.5;

void postNotification(const QString &name) { NotificationCenter::defaultCenter().postNotificationName(name); }

// A comment on the post itself: "yl1" missing, null, empty or the post's id.
bool onPost(const QVariantMap &record, const QString &postId) {
  const QString parent = Value::text(record.value(QStringLiteral("yl1")));
  return parent.isEmpty() || parent == postId;
}
}  // namespace

const QString WXViewDetailController::kCommentPath = QStringLiteral("API/AddSincerityRing_discuss");
const QString WXViewDetailController::kDeleteCommentPath = QStringLiteral("API/DeleteSincerityRing_discuss");

WXViewDetailController::WXViewDetailController(QObject *parent) : BaseRootViewController(parent) {
  setHidesBottomBarWhenPushed(true);
}

WXViewDetailController::~WXViewDetailController() {
  // The comment bar goes with the page, before the page's own parts.
  delete replyView_.data();
  // The action bar leaves the table when it closes; the page owns it.
  if (operationView_ && !operationView_->parent()) delete operationView_.data();
}

WXViewDetailController *WXViewDetailController::initWithID(const QString &postId, int type, bool pl) {
  auto *page = new WXViewDetailController;
  page->setEdgesForExtendedLayout(EdgeBottom);
  page->postId_ = postId;
  page->type_ = type;
  page->pl_ = pl;
  page->urlEnd_ = WXViewController::kListPath;
  page->bodyArray_ = ReportRequest::reasons();
  return page;
}

bool WXViewDetailController::isOwn(const QVariant &id) const {
  const QString me = SessionStore::memberId();
  return !me.isEmpty() && Value::text(id) == me;
}

void WXViewDetailController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("动态详情"));
  view()->setStyleSheet(QStringLiteral("background: white;"));
  if (type_ == 0) {
    QPointer<WXViewDetailController> self(this);
    requestRunning_ = true;
    ImClient::shared().chatService().fetchContactsAsync([self](const ImContactList &contacts, const ImError &error) {
      if (!self) return;
      // A failed fetch sends the member's own id alone.
      QString names;
      if (!error.isError())
        for (const ImContact &c : contacts) names += QLatin1Char(',') + c.account;
      names += QLatin1Char(',') + SessionStore::memberId();
      self->buddynames_ = names;
      self->initData();
    });
  } else {
    initData();
  }
  backgroundView_ = BackGroundView::initWithFrame(view()->rect(), view());
  backgroundView_->hide();
  reportTable();
}

void WXViewDetailController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
}

void WXViewDetailController::viewWillDisappear(bool animated) {
  BaseRootViewController::viewWillDisappear(animated);
  ui::StatusHud::hideStatus();
}

QVariantMap WXViewDetailController::getPragma() {
  const QString me = SessionStore::memberId();
  QVariantMap p{{QStringLiteral("cruid"), me}, {QStringLiteral("srID"), postId_}};
  if (type_ == 0) {
    p.insert(QStringLiteral("type"), QStringLiteral("7"));
    p.insert(QStringLiteral("ids"), buddynames_);
  } else {
    p.insert(QStringLiteral("type"), QStringLiteral("8"));
    if (type_ == 3) p.insert(QStringLiteral("ids"), me);
  }
  para_ = p;
  return p;
}

void WXViewDetailController::initData() {
  replyIndex_ = -1;
  answered_.reset();
  contentDataSource_.clear();
  tableDataSource_.clear();
  PLArray_.clear();
  dataSource_.clear();
  view()->setEnabled(false);
  ui::StatusHud::showBusyText(QStringLiteral("加载中"));
  sendPost(true);
}

void WXViewDetailController::tableviewRefeshData() { sendPost(false); }

void WXViewDetailController::sendPost(bool first) {
  requestRunning_ = true;
  // A newer request makes an older one's reply stale.
  const quint64 serial = ++requestSerial_;
  QPointer<WXViewDetailController> self(this);
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + urlEnd_, getPragma(),
      [self, serial, first](const QVariant &reply) {
        if (self && serial == self->requestSerial_) self->handlePost(first, reply, true);
      },
      [self, serial, first](const WebError &) {
        if (self && serial == self->requestSerial_) self->handlePost(first, QVariant(), false);
      });
}

void WXViewDetailController::handlePost(bool first, const QVariant &reply, bool ok) {
  requestRunning_ = false;
  if (first) ui::StatusHud::hideStatus();
  view()->setEnabled(true);
  const QVariantMap map = reply.toMap();
  const QVariant data = map.value(QStringLiteral("Data"));
  // A post missing from a good reply counts as a failed load.
  if (!ok || !Value::isMap(reply) || Value::longLongValue(map.value(QStringLiteral("Result"))) < 1 || !Value::isMap(data)) {
    // The host found no such post (deleted, or no longer shown to the
    // member): say so, not that loading failed.
    const bool gone = ok && Value::isMap(reply) && Value::longLongValue(map.value(QStringLiteral("Result"))) == kPostGoneResult;
    UIAlertControllerShow::showWithMessage(gone ? kPostGone : kLoadFailed, this, [] {});
    if (!first && mainTable_) PullRefresh::endPullDown(mainTable_);
    return;
  }
  dataSource_ = data.toMap();
  if (!first) {
    // The shown layout stays until the new one lands, so the row neither
    // blanks nor ignores a tap meanwhile.
    contentDataSource_.clear();
    PLArray_.clear();
    PLData_.clear();
  }
  buildPost();
  if (first) {
    if (!isOwn(dataSource_.value(QStringLiteral("fbz_ID")))) {
      QPointer<WXViewDetailController> self(this);
      navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(QStringLiteral("举报"), ui::BarButtonItem::Style::Plain, [self] {
        if (self) self->JBButtonPressed();
      }));
    }
    initTableview();
  }
  loadTextData();
  if (!first && mainTable_) PullRefresh::endPullDown(mainTable_);
  if (first && pl_) replyMessage();
}

QVariantList WXViewDetailController::dealPLData(const QVariantList &records, const QString &postId) {
  QVariantList out;
  for (const QVariant &v : records) {
    const QVariantMap r = v.toMap();
    if (onPost(r, postId)) {
      out << r;
      continue;
    }
    const QString parent = Value::text(r.value(QStringLiteral("yl1")));
    qsizetype at = -1;
    for (qsizetype i = 0; i < out.size(); ++i)
      if (Value::text(out.at(i).toMap().value(QStringLiteral("ID"))) == parent) {
        at = i;
        break;
      }
    if (at < 0) {
      out << r;
      continue;
    }
    if (onPost(out.at(at).toMap(), postId)) {
      out.insert(at + 1, r);
      continue;
    }
    // Under a reply: only when a comment on the post follows; else at the end.
    bool commentFollows = false;
    for (qsizetype i = at; i < out.size() && !commentFollows; ++i) commentFollows = onPost(out.at(i).toMap(), postId);
    if (commentFollows)
      out.insert(at + 1, r);
    else
      out << r;
  }
  return out;
}

WFMessageBodyPtr WXViewDetailController::messageBody(const QVariantMap &record, const QVariantList &ordered,
                                                     const QString &ownId, const QString &apiHost) {
  WFMessageBodyPtr body = StatusPostItem::messageBody(record, ownId, apiHost);
  body->showState = 1;
  for (const QVariant &v : ordered) {
    const QVariantMap c = v.toMap();
    WFReplyBody reply;
    reply.replyUser = Value::text(c.value(QStringLiteral("DiscussCRUName")));
    reply.replyUserID = Value::text(c.value(QStringLiteral("DiscussCRUID")));
    if (!Value::isNull(c.value(QStringLiteral("byDiscussCRUName"))) && !Value::isMissing(c.value(QStringLiteral("byDiscussCRUName")))) {
      reply.repliedUser = Value::text(c.value(QStringLiteral("byDiscussCRUName")));
      reply.repliedUserID = Value::text(c.value(QStringLiteral("byDiscussCRUID")));
    }
    reply.ID = Value::text(c.value(QStringLiteral("ID")));
    reply.replyInfo = Value::text(c.value(QStringLiteral("discussContent")));
    body->posterReplies << reply;
  }
  return body;
}

void WXViewDetailController::buildPost() {
  const QVariant head = dataSource_.value(QStringLiteral("HeadImg"));
  if (!Value::isNull(head) && !Value::isMissing(head))
    NSStringNow::saveUserImgURL(head, Value::str(dataSource_.value(QStringLiteral("fbz_ID"))));
  PLData_ = StatusPostItem::jsonList(dataSource_.value(QStringLiteral("yl9")));
  PLArray_ = dealPLData(PLData_, postId_);
  contentDataSource_ << messageBody(dataSource_, PLArray_, SessionStore::memberId(), HostConfig::apiHost());
}

double WXViewDetailController::textWidth(double screenWidth) { return screenWidth - (screenWidth - 240) / 4 - 10; }

void WXViewDetailController::loadTextData() {
  // Each layout gets bodies of its own: the worker cuts the like names of
  // the bodies it measures.
  QList<WFMessageBodyPtr> bodies;
  for (const WFMessageBodyPtr &b : contentDataSource_) bodies << std::make_shared<WFMessageBody>(*b);
  const quint64 serial = ++layoutSerial_;
  layoutPending_ = true;
  QPointer<WXViewDetailController> self(this);
  Dispatch::globalAsync([self, bodies, serial] {
    QElapsedTimer timer;
    timer.start();
    const double w = textWidth(ui::Screen::width());
    QList<YMTextData> local;
    for (const WFMessageBodyPtr &b : bodies) {
      YMTextData data;
      data.setMessageBody(b);
      data.shuoshuoHeight = data.calculateShuoshuoHeightWithWidth(w, false);
      data.unFoldShuoHeight = data.calculateShuoshuoHeightWithWidth(w, true);
      data.replyHeight = data.calculateReplyHeightWithWidth(w);
      data.favourHeight = data.calculateFavourHeightWithWidth(w - 40);
      local << data;
    }
    Log::line(QStringLiteral("cost time = %1").arg(timer.nsecsElapsed() / 1e9, 0, 'f', 6));
    Dispatch::mainAsync([self, local, serial] {
      if (!self || serial != self->layoutSerial_) return;
      self->layoutPending_ = false;
      self->tableDataSource_ = local;
      self->contentDataSource_.clear();
      for (const YMTextData &d : local) self->contentDataSource_ << d.messageBody();
      if (self->mainTable_) self->mainTable_->reloadData();
    });
  });
}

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

// ---- the action bar, likes and dislikes ----

WFPopView *WXViewDetailController::operationView() {
  if (!operationView_) {
    operationView_ = WFPopView::initailzerWFOperationView();
    QPointer<WXViewDetailController> self(this);
    operationView_->setDidSelectedOperationCompletion([self](int tag) {
      if (self) self->operationChosen(tag);
    });
  }
  return operationView_;
}

void WXViewDetailController::replyAction(YMButton *button) {
  WFPopView *pop = operationView();
  if (pop->shouldShowed()) return pop->dismiss();
  const int row = button->appendIndexPath().row;
  if (row < 0 || row >= tableDataSource_.size() || !mainTable_) return;
  selectedRow_ = row;
  const YMTextData &y = tableDataSource_.at(row);
  pop->showAtView(mainTable_, StatusPostPages::actionBarAnchor(mainTable_, button), y.hasFavour, y.hasSteped,
                  !isOwn(dataSource_.value(QStringLiteral("fbz_ID"))));
}

void WXViewDetailController::operationChosen(int tag) {
  if (!ProfileCompletionGate::check(gatePresenter())) return;
  if (tag == 0) replyMessage();
  if (tag == 1) addLike();
  if (tag == 2) stepAction();
}

void WXViewDetailController::relayoutFavour() {
  if (tableDataSource_.isEmpty()) return;
  YMTextData &y = tableDataSource_[0];
  y.setMessageBody(y.messageBody());
  y.attributedDataFavour.clear();
  y.favourHeight = y.calculateFavourHeightWithWidth(textWidth(ui::Screen::width()) - 40);
}

void WXViewDetailController::relayoutReplies(int row) {
  if (row < 0 || row >= tableDataSource_.size()) return;
  YMTextData &y = tableDataSource_[row];
  y.setMessageBody(y.messageBody());
  y.completionReplySource.clear();
  y.attributedDataReply.clear();
  y.replyHeight = y.calculateReplyHeightWithWidth(textWidth(ui::Screen::width()));
}

void WXViewDetailController::tellOpener() {
  if (delegate_) delegate_->shouldRefreshWithData(dataSource_);
}

void WXViewDetailController::addLike() {
  if (tableDataSource_.isEmpty() || dataSource_.isEmpty()) return;
  WFMessageBodyPtr body = tableDataSource_.first().messageBody();
  if (!body) return;
  QVariantMap d = dataSource_;
  const QString postId = Value::text(d.value(QStringLiteral("ID")));
  const QString me = StatusPostRequests::ownId();
  const QString name = StatusPostRequests::ownName();
  QVariantList likers = StatusPostItem::jsonList(d.value(QStringLiteral("yl0")));
  QPointer<WXViewDetailController> self(this);
  if (body->isFavour) {
    const qsizetype at = body->posterFavour.lastIndexOf(name);
    if (at >= 0) body->posterFavour.removeAt(at);
    body->isFavour = false;
    StatusPostPages::removeLiker(likers, me);
    ApiHttpClient::sharedClient()->POST(HostConfig::apiHost() + StatusPostRequests::kUnlikePath,
                                        QVariantMap{{QStringLiteral("id"), postId}, {QStringLiteral("cruid"), me}},
                                        [](const QVariant &, const WebResponse &, const WebError &error) {
                                          if (!error) postNotification(kActionChanged);
                                        });
  } else {
    body->posterFavour << name;
    body->isFavour = true;
    likers << QVariantMap{{QStringLiteral("CRUID"), me}, {QStringLiteral("CRUName"), name}, {QStringLiteral("sState"), QStringLiteral("1")}};
    if (body->isSteped) {
      body->isSteped = false;
      d.insert(QStringLiteral("Despise"), QString::number(qMax<qint64>(0, StatusPostItem::despise(d) - 1)));
    }
    const QVariantMap params{{QStringLiteral("srID"), postId},
                             {QStringLiteral("sState"), QStringLiteral("1")},
                             {QStringLiteral("CRUID"), me},
                             {QStringLiteral("CRUName"), name}};
    ApiHttpClient::sharedClient()->POST(
        HostConfig::apiHost() + StatusPostRequests::kLikePath, params,
        [self, postId](const QVariant &, const WebResponse &, const WebError &likeError) {
          const bool liked = !likeError;
          // A like withdraws a dislike, whatever became of the like.
          StatusPostRequests::despise(postId, false, [self, liked](const QVariant &, bool ok) {
            if (!self) return;
            if (!ok) return self->tellOpener();
            if (!liked) return;
            self->tableviewRefeshData();
            postNotification(kActionChanged);
          });
        });
  }
  d.insert(QStringLiteral("yl0"), StatusPostPages::likersJson(likers));
  dataSource_ = d;
  relayoutFavour();
  if (mainTable_) mainTable_->reloadData();
  tellOpener();
}

void WXViewDetailController::stepAction() {
  if (tableDataSource_.isEmpty() || dataSource_.isEmpty()) return;
  WFMessageBodyPtr body = tableDataSource_.first().messageBody();
  if (!body) return;
  const QString postId = Value::text(dataSource_.value(QStringLiteral("ID")));
  QPointer<WXViewDetailController> self(this);
  const bool stepping = !body->isSteped;
  StatusPostRequests::despise(postId, stepping, [self, postId, stepping](const QVariant &reply, bool ok) {
    if (!self || !ok || StatusPostPages::despiseRefused(self, reply)) return;
    StatusPostPages::despiseDone(self, stepping);
    postNotification(kActionChanged);
    // The post as the page holds it now: a refresh may have come meanwhile.
    if (self->tableDataSource_.isEmpty() || Value::text(self->dataSource_.value(QStringLiteral("ID"))) != postId) return;
    WFMessageBodyPtr b = self->tableDataSource_.first().messageBody();
    if (!b) return;
    b->isSteped = !b->isSteped;
    QVariantMap d = self->dataSource_;
    const qint64 n = StatusPostItem::despise(d);
    if (b->isSteped) {
      d.insert(QStringLiteral("Despise"), QString::number(n + 1));
      QVariantList likers = StatusPostItem::jsonList(d.value(QStringLiteral("yl0")));
      StatusPostPages::removeLiker(likers, StatusPostRequests::ownId());
      d.insert(QStringLiteral("yl0"), StatusPostPages::likersJson(likers));
      if (b->isFavour) {
        const qsizetype own = b->posterFavour.lastIndexOf(StatusPostRequests::ownName());
        if (own >= 0) b->posterFavour.removeAt(own);
      }
      b->isFavour = false;
      StatusPostRequests::unlike(postId);
    } else {
      d.insert(QStringLiteral("Despise"), QString::number(qMax<qint64>(0, n - 1)));
    }
    self->dataSource_ = d;
    self->relayoutFavour();
    if (self->mainTable_) self->mainTable_->reloadData();
    self->tellOpener();
  });
}

// ---- comments ----

void WXViewDetailController::openBar(const QString &placeholder, int tag, const QString &text) {
  replyView_ = YMReplyInputView::initWithFrame(QRect(0, view()->height() - 44, int(ui::Screen::width()), 44), view());
  replyView_->setDelegate(this);
  replyView_->setReplyTag(tag);
  if (!placeholder.isEmpty()) replyView_->setPlaceholder(placeholder);
  if (!text.isEmpty()) replyView_->setText(text);
  replyView_->show();
}

void WXViewDetailController::replyMessage() {
  if (replyView_) return;
  openBar(QString(), selectedRow_ >= 0 ? selectedRow_ : 0, QString());
}

void WXViewDetailController::clickRichText(int row, int replyIndex) {
  if (operationView_) operationView_->dismiss();
  if (row < 0 || row >= tableDataSource_.size() || !tableDataSource_.at(row).messageBody()) return;
  const QList<WFReplyBody> &replies = tableDataSource_.at(row).messageBody()->posterReplies;
  if (replyIndex < 0 || replyIndex >= replies.size()) return;
  replyIndex_ = replyIndex;
  const WFReplyBody &c = replies.at(replyIndex);
  // The member's own comment, known by his id: two members may share a name.
  if (!c.replyUserID.isEmpty() && c.replyUserID == StatusPostRequests::ownId()) return openDeleteSheet(row, replyIndex);
  if (replyView_) return;
  if (!ProfileCompletionGate::check(gatePresenter())) return;
  answered_ = c;
  openBar(QStringLiteral("回复%1：").arg(c.replyUser), row, QString());
}

void WXViewDetailController::longClickRichText(int row, int replyIndex) {
  if (operationView_) operationView_->dismiss();
  if (!isOwn(dataSource_.value(QStringLiteral("fbz_ID")))) return;
  openDeleteSheet(row, replyIndex);
}

void WXViewDetailController::openDeleteSheet(int row, int index) {
  auto *sheet = new WFActionSheet(QStringLiteral("删除评论？"));
  sheet->setActionIndex(index);
  sheet->setIndex(row);
  QPointer<WXViewDetailController> self(this);
  sheet->addAction(ui::AlertAction(QStringLiteral("确定"), ui::AlertAction::Style::Destructive, [self, row, index] {
    if (!self) return;
    self->replyIndex_ = -1;
    // An open reply keeps its comment.
    if (!self->replyView_) self->answered_.reset();
    self->deleteComment(row, index);
  }));
  sheet->addAction(ui::AlertAction(QStringLiteral("取消"), ui::AlertAction::Style::Cancel, [self] {
    if (!self) return;
    self->replyIndex_ = -1;
    if (!self->replyView_) self->answered_.reset();
  }));
  presentViewController(sheet, true);
}

void WXViewDetailController::deleteComment(int row, int index) {
  replyIndex_ = -1;
  if (row < 0 || row >= tableDataSource_.size()) return;
  QList<WFReplyBody> &replies = tableDataSource_[row].replyDataSource();
  if (index < 0 || index >= replies.size()) return;
  const QString id = replies.at(index).ID;
  if (!id.isEmpty()) {
    QPointer<WXViewDetailController> self(this);
    ApiHttpClient::sharedClient()->POST(HostConfig::apiHost() + kDeleteCommentPath, QVariantMap{{QStringLiteral("id"), id}},
                                        [self](const QVariant &, const WebResponse &, const WebError &) {
                                          if (!self) return;
                                          self->tableviewRefeshData();
                                          postNotification(kActionChanged);
                                        });
  }
  replies.removeAt(index);
  relayoutReplies(row);
  if (mainTable_) mainTable_->reloadData();
}

void WXViewDetailController::YMReplyInputWithReply(const QString &replyText, int appendTag) {
  // Only blanks (U+0020) count as empty: a line break is text.
  if (std::all_of(replyText.begin(), replyText.end(), [](QChar c) { return c == QLatin1Char(' '); }))
    return showHint(QStringLiteral("评论内容不能全为空格"));
  if (replyText.size() > 120) return showHint(QStringLiteral("评论不能超过120字"));
  const QString me = StatusPostRequests::ownId();
  QVariantMap params{{QStringLiteral("srID"), postId_},
                     {QStringLiteral("byDiscussCRUID"), QString()},
                     {QStringLiteral("byDiscussCRUName"), QString()},
                     {QStringLiteral("DiscussCRUID"), me},
                     {QStringLiteral("DiscussCRUName"), StatusPostRequests::ownName()},
                     {QStringLiteral("DiscussType"), QStringLiteral("1")},
                     {QStringLiteral("yl1"), QString()},
                     {QStringLiteral("discussContent"), replyText},
                     {QStringLiteral("sState"), QStringLiteral("1")}};
  // The comment tapped, as it was shown: the comment list may have changed
  // since (a local delete, a refresh whose layout is still coming).
  const std::optional<WFReplyBody> answered = answered_;
  QString placeholder;
  if (answered) {
    params.insert(QStringLiteral("byDiscussCRUID"), answered->replyUserID);
    params.insert(QStringLiteral("byDiscussCRUName"), answered->replyUser);
    params.insert(QStringLiteral("DiscussType"), QStringLiteral("2"));
    params.insert(QStringLiteral("yl1"), answered->ID);
    placeholder = QStringLiteral("回复%1：").arg(answered->replyUser);
  }
  QPointer<WXViewDetailController> self(this);
  // A comment that does not arrive is not lost: the bar opens again with it.
  auto failed = [self, replyText, appendTag, placeholder, answered] {
    if (!self) return;
    self->showHint(QStringLiteral("评论发送失败"));
    if (self->replyView_) return;
    self->openBar(placeholder, appendTag, replyText);
    if (!answered) return;
    self->answered_ = answered;
    self->replyIndex_ = -1;
    if (!self->tableDataSource_.isEmpty() && self->tableDataSource_.first().messageBody()) {
      const QList<WFReplyBody> &shown = self->tableDataSource_.first().messageBody()->posterReplies;
      for (int i = 0; i < shown.size(); ++i)
        if (shown.at(i).ID == answered->ID) self->replyIndex_ = i;
    }
  };
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + kCommentPath, params,
      [self, failed](const QVariant &reply) {
        if (!self) return;
        if (Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) < 1) return failed();
        self->tableviewRefeshData();
        postNotification(kActionChanged);
      },
      [failed](const WebError &) { failed(); });
  relayoutReplies(appendTag);
  if (mainTable_) mainTable_->reloadData();
}

void WXViewDetailController::destorySelf() {
  if (replyView_) replyView_->deleteLater();
  replyView_ = nullptr;
  replyIndex_ = -1;
  answered_.reset();
}

// ---- deleting the post ----

void WXViewDetailController::didDeleteStateWithStamp(int) {
  const QString postId = Value::text(dataSource_.value(QStringLiteral("ID")));
  if (postId.isEmpty()) return;
  QPointer<WXViewDetailController> self(this);
  UIAlertControllerShow::showWithMessage(
      QStringLiteral("确定删掉本条动态？"), this,
      [self, postId] {
        if (!self) return;
        self->showHint(QStringLiteral("删除中..."));
        self->view()->setEnabled(false);
        StatusPostRequests::deletePost(postId, [self](const QVariant &reply, bool ok) {
          if (!self) return;
          self->view()->setEnabled(true);
          if (!ok) {
            ui::StatusHud::hideStatus();
            return self->showHint(QStringLiteral("删除失败"));
          }
          if (Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) < 1) return;
          postNotification(QStringLiteral("didDeleteState"));
          ui::NavigationController *nav = self->navigationController();
          if (!nav || nav->topViewController() != self) return self->showHint(QStringLiteral("删除成功"));
          nav->popViewController(true);
          // The page is gone: the hint shows on the page beneath.
          if (ui::ViewController *under = nav->topViewController()) under->showHint(QStringLiteral("删除成功"));
        });
      },
      [] {});
}

void WXViewDetailController::attentionButtonPressedWithIndex(int) {
  // The row sends the follow itself; the page only asks for a complete profile.
  if (!LoginManager::sharedManager()->isOver()) ProfileCompletionGate::check(gatePresenter());
}

// ---- report ----

QRect WXViewDetailController::reportRestFrame() {
  const double w = ui::Screen::width();
  const double h = ReportTableView::naturalHeight(ReportRequest::kReasonCount);
  return QRectF(10, ui::Screen::height(), w - 20, h).toRect();
}

QRect WXViewDetailController::reportShownFrame() {
  const double w = ui::Screen::width();
  const double h = ReportTableView::naturalHeight(ReportRequest::kReasonCount);
  return QRectF(10, ui::Screen::height() - h - 64, w - 20, h).toRect();
}

ReportTableView *WXViewDetailController::reportTable() {
  if (!reportTable_) {
    reportTable_ = ReportTableView::initWithFrame(reportRestFrame(), ui::TableView::Style::Plain, view());
    reportTable_->setScrollEnabled(false);
    reportTable_->setTitleString(QStringLiteral("选择举报类型"));
    reportTable_->setBodyArray(bodyArray_);
    reportTable_->setReportDelegate(this);
  }
  return reportTable_;
}

void WXViewDetailController::JBButtonPressed() {
  if (!backgroundView_) return;
  backgroundView_->show();
  if (QWidget *focus = view()->focusWidget()) focus->clearFocus();
  backgroundView_->raise();
  reportTable()->raise();
  ui::ViewAnimator::animateFrame(reportTable(), reportShownFrame(), kReportSlideSeconds);
}

void WXViewDetailController::closeReport() {
  if (reportTable_) ui::ViewAnimator::animateFrame(reportTable_, reportRestFrame(), kReportSlideSeconds);
  if (backgroundView_) backgroundView_->hide();
}

void WXViewDetailController::cancelBtnPressed() { closeReport(); }

void WXViewDetailController::okButtonPressedWithSelectedRow(int row) {
  closeReport();
  requestReportCommitWithType(QString::number(row + 1));
}

void WXViewDetailController::requestReportCommitWithType(const QString &type) {
  bool ok = false;
  const int reason = type.toInt(&ok);
  if (!ok) return;
  ReportRequest::sendFromReportTable(HTTPRequest(), reason - 1, QStringLiteral("3"),
                                     Value::text(dataSource_.value(QStringLiteral("ID"))));
}

ui::ViewController *WXViewDetailController::gatePresenter() { return StatusPostPages::gatePresenter(this); }
