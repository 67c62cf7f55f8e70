#include "WXViewDetailController.h"

#include "BarButtonItem.h"
#include "Dispatch.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "LoginManager.h"
#include "Log.h"
#include "MessageReadManager.h"
#include "NavigationItem.h"
#include "NSStringNow.h"
#include "NetWorkingManager.h"
#include "NotificationCenter.h"
#include "PageOpener.h"
#include "ProfileCompletionGate.h"
#include "PullRefresh.h"
#include "ReportRequest.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "StatusPostItem.h"
#include "StatusPostPages.h"
#include "StatusPostRequests.h"
#include "TabBarController.h"
#include "UIAlertControllerShow.h"
#include "Value.h"
#include "WFPopView.h"

#include <QElapsedTimer>

namespace {
const QString kLoadFailed = QStringLiteral("数据加载失败，请重试");
const QString kPostGone = QStringLiteral("该动态已被删除或不再对你可见");
constexpr qint64 kPostGoneResult = -404;

// A comment on the post itself: "yl1" missing, null, empty or the post's id.
bool onPost(const QVariantMap &record, const QString &postId) {
  const QString parent = Value::text(record.value(QStringLiteral("yl1")));
  return parent.isEmpty() || parent == postId;
}
}  // namespace

const QString WXViewDetailController::kCommentPath = QStringLiteral("API/AddSincerityRing_discuss");
const QString WXViewDetailController::kDeleteCommentPath = QStringLiteral("API/DeleteSincerityRing_discuss");

WXViewDetailController::WXViewDetailController(QObject *parent)
    : BaseRootViewController(parent), report_(this, this) {
  setHidesBottomBarWhenPushed(true);
  report_.setReasons(ReportRequest::reasons());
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
  page->urlEnd_ = StatusPostRequests::kListPath;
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
  report_.background();
  report_.table();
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
  // A newer request makes an older one's reply stale, and so does a like or
  // dislike of the member's since it left: the post is asked again.
  const quint64 ticket = loads_.leave();
  QPointer<WXViewDetailController> self(this);
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + urlEnd_, getPragma(),
      [self, ticket, first](const QVariant &reply) {
        if (self && self->loads_.take(ticket, [&] { self->sendPost(first); })) self->handlePost(first, reply, true);
      },
      [self, ticket, first](const WebError &) {
        if (self && self->loads_.take(ticket, [&] { self->sendPost(first); }))
          self->handlePost(first, QVariant(), false);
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

void WXViewDetailController::loadTextData(bool keepFolds, bool atOnce) {
  // Each layout gets bodies of its own: the worker cuts the like names of
  // the bodies it measures.
  QList<WFMessageBodyPtr> bodies;
  for (const WFMessageBodyPtr &b : contentDataSource_) bodies << std::make_shared<WFMessageBody>(*b);
  QList<bool> folds;
  if (keepFolds)
    for (const YMTextData &d : tableDataSource_) folds << d.foldOrNot;
  // A newer layout makes an older one's result stale.
  const quint64 serial = ++layoutSerial_;
  // The size is taken here, on the main thread: the worker reads nothing of the window.
  textsFor_ = ui::LaidOutSize::at(view()->width());
  auto measure = [bodies, size = textsFor_, folds] {
    QElapsedTimer timer;
    timer.start();
    QList<YMTextData> local;
    for (const WFMessageBodyPtr &b : bodies) local << StatusPostPages::layout(b, size);
    for (qsizetype i = 0; i < folds.size() && i < local.size(); ++i) local[i].foldOrNot = folds[i];
    Log::line(QStringLiteral("cost time = %1").arg(timer.nsecsElapsed() / 1e9, 0, 'f', 6));
    return local;
  };
  if (atOnce) return takeLayout(measure());
  layoutPending_ = true;
  QPointer<WXViewDetailController> self(this);
  Dispatch::globalAsync([self, measure, serial] {
    const QList<YMTextData> local = measure();
    Dispatch::mainAsync([self, local, serial] {
      if (self && serial == self->layoutSerial_) self->takeLayout(local);
    });
  });
}

void WXViewDetailController::takeLayout(const QList<YMTextData> &local) {
  layoutPending_ = false;
  tableDataSource_ = local;
  contentDataSource_.clear();
  for (const YMTextData &d : local) contentDataSource_ << d.messageBody();
  if (mainTable_) mainTable_->reloadData();
}

// The page follows the window: the post is measured again at a new width or
// growth, at once, so what keeps to the row's right edge (删除, the "…" menu)
// stays in sight and no row shows laid out for the size before.
void WXViewDetailController::viewDidLayoutSubviews() {
  const QRect bounds = view()->rect();
  report_.layout();
  placeReplyView();
  if (!mainTable_) return;
  mainTable_->setGeometry(bounds);
  if (textsFor_ != ui::LaidOutSize::at(view()->width()) && !contentDataSource_.isEmpty()) loadTextData(true, true);
}

ui::ViewController *WXViewDetailController::gatePresenter() { return StatusPostPages::gatePresenter(this); }
