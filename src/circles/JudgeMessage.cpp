/*
 * Shows requests to join circles and carries out the reviewer's decision on each. A tapped row
 * opens an alert, its answer goes through decide to the host, and handleDecision acts on the
 * reply: it informs the applicant, adds them to the chat group where there is one, and takes the
 * request off the list. data_ and keys_ run in parallel, one key per request, and the asynchronous
 * steps carry the key because row numbers shift as requests leave.
 */
#include "JudgeMessage.h"

#include <QEvent>
#include <QPointer>

#include "ApiHttpClient.h"
#include "ChatSendHelper.h"
#include "Dispatch.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImMessage.h"
#include "JudgeMessageTableViewCell.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "UIAlertControllerShow.h"
#include "Value.h"
#include "WebError.h"
#include "WebResponse.h"

const QString JudgeMessage::kCellId = QStringLiteral("678");

namespace {
// The Result that takes a request off the list without a hint, a message to the applicant or a
// group change.
constexpr int kJudgeHandledResult = -21;
constexpr double kJudgeAddedPopDelay = 1.0;
}  // namespace

JudgeMessage::JudgeMessage(QObject *parent) : BaseRootViewController(parent) {
  setHidesBottomBarWhenPushed(true);
  // The list starts below the navigation bar.
  setEdgesForExtendedLayout(EdgeBottom);
}

JudgeMessage *JudgeMessage::initWithData(const QVariantList &data) {
  auto *page = new JudgeMessage;
  for (const QVariant &v : data) {
    page->data_.append(v);
    // Keys count up and are not reused within the page. If the second of three requests goes, the
    // third moves up a row but keeps its key, so an alert already open for it still finds it.
    page->keys_.append(page->nextKey_++);
  }
  return page;
}

ImChatService &JudgeMessage::chat() const { return ChatSendHelper::chatService(); }

void JudgeMessage::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("审核信息"));
  view()->setStyleSheet(QStringLiteral("background:white;"));
  tableView_ = new ui::TableView(ui::TableView::Style::Plain, view());
  tableView_->setRowHeight(60);
  tableView_->setTableFooterView(new QWidget);
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  tableView_->show();
}

// The list fills the page at every size.
void JudgeMessage::viewDidLayoutSubviews() {
  if (tableView_) tableView_->setGeometry(view()->rect());
}

int JudgeMessage::numberOfRowsInSection(ui::TableView *, int) { return int(data_.size()); }

ui::TableViewCell *JudgeMessage::cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  // This form of dequeue may give null, hence the creation below. The cast relies on kCellId being
  // used for JudgeMessageTableViewCell alone.
  auto *cell = static_cast<JudgeMessageTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(kCellId));
  if (!cell) cell = new JudgeMessageTableViewCell(kCellId);
  cell->setRequest(data_.value(indexPath.row).toMap());
  return cell;
}

void JudgeMessage::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
  if (indexPath.row < 0 || indexPath.row >= data_.size()) return;
  const QVariantMap request = data_.at(indexPath.row).toMap();
  const quint64 key = keys_.at(indexPath.row);
  // Both texts go in through one arg() call, so a name that itself contains "%2" is not filled in
  // a second time.
  const QString message = QStringLiteral("%1 想加入圈子：‘%2’")
                              .arg(Value::str(request.value(QStringLiteral("cruidName"))),
                                   Value::str(request.value(QStringLiteral("QZ_Name"))));
  QPointer<JudgeMessage> self(this);
  // The first callback approves, the second refuses, and the last leaves the request undecided.
  // Each looks the request up by key when it runs, not by the row tapped.
  UIAlertControllerShow::showWithMessage(
      message, this,
      [self, key] {
        if (self) self->decide(key, true);
      },
      [self, key] {
        if (self) self->decide(key, false);
      },
      [] {});
}

// Sends the decision with the request's own fields: "2" approves and "3" refuses, given under both
// State and joinResult. cruid is the applicant, while autoCRUID is the signed-in reviewer. A key
// no longer listed sends nothing.
void JudgeMessage::decide(quint64 key, bool approve) {
  const qsizetype index = keys_.indexOf(key);
  if (index < 0) return;
  const QVariantMap request = data_.at(index).toMap();
  const QString state = approve ? QStringLiteral("2") : QStringLiteral("3");
  const QVariantMap params{
      {QStringLiteral("ID"), Value::str(request.value(QStringLiteral("ID")))},
      {QStringLiteral("QZ_id"), Value::str(request.value(QStringLiteral("QZ_id")))},
      {QStringLiteral("QZ_Name"), Value::str(request.value(QStringLiteral("QZ_Name")))},
      {QStringLiteral("cruid"), Value::str(request.value(QStringLiteral("cruid")))},
      {QStringLiteral("cruidName"), Value::str(request.value(QStringLiteral("cruidName")))},
      {QStringLiteral("WhyJoin"), QString(QLatin1String(""))},
      {QStringLiteral("State"), state},
      {QStringLiteral("joinResult"), state},
      {QStringLiteral("JoinResultDesc"), QString(QLatin1String(""))},
      {QStringLiteral("autoCRUID"), Value::str(SessionStore::userInfoRecord().value(QStringLiteral("cruID")))},
      {QStringLiteral("tType"), QStringLiteral("2")},
  };
  QPointer<JudgeMessage> self(this);
  // The request is captured by value, so the reply can be handled without reading the list again.
  // The error is not looked at: a reply that is no map counts as 0 in handleDecision and shows the
  // failure hint.
  ApiHttpClient::sharedClient()->POST(HostConfig::apiHost() + QStringLiteral("API/JoinMyCircle"), params,
                                      [self, key, request, approve](const QVariant &reply, const WebResponse &,
                                                                    const WebError &) {
                                        if (self) self->handleDecision(key, request, approve, reply);
                                      });
}

void JudgeMessage::handleDecision(quint64 key, const QVariantMap &request, bool approve, const QVariant &reply) {
  // A request another decision has already taken off the list is done with.
  if (!keys_.contains(key)) return;
  const qint64 result =
      Value::isMap(reply) ? Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) : 0;
  // 1 or more is success and -21 drops the row silently. Other values, such as 0, keep the row so
  // that the reviewer can decide again.
  if (result >= 1) {
    showHint(QStringLiteral("操作成功"));
    sendOutcome(request, approve);
    const QVariant group = request.value(QStringLiteral("QunID"));
    // Only an approval with a non-empty QunID string goes on to the chat group, and only that path
    // can close the page afterwards; otherwise the reviewer stays on the list.
    if (approve && Value::isString(group) && !group.toString().isEmpty())
      requestAddFriendsToGroupWithGroupId(Value::str(group), Value::str(request.value(QStringLiteral("cruid"))));
    removeRequest(key);
    // The new member counts now: 我的圈子 behind this page reloads its lists.
    if (approve) NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("YGSXXJL"));
  } else if (result == kJudgeHandledResult) {
    removeRequest(key);
  } else {
    showHint(QStringLiteral("操作失败"));
  }
}

// Tells the applicant the outcome in a one-to-one command message whose action is the sentence
// itself, with the circle and the reviewer's name. Nothing here waits for the sending to finish.
void JudgeMessage::sendOutcome(const QVariantMap &request, bool approve) {
  const QString reviewer = Value::str(SessionStore::userInfoRecord().value(QStringLiteral("sName")));
  const QString circle = Value::str(request.value(QStringLiteral("QZ_Name")));
  const QString action = approve ? QStringLiteral("圈子:‘%1’ 通过您的请求,处理人:%2").arg(circle, reviewer)
                                 : QStringLiteral("圈子:‘%1’ 拒绝您的请求,处理人:%2").arg(circle, reviewer);
  ImMessagePtr message = ImMessage::create(Value::str(request.value(QStringLiteral("cruid"))),
                                           {ImMessageBody::createWith(ImCommandContent::create(action))});
  message->setChatType(ImChatType::Chat);
  chat().sendMessageAsync(message);
}

void JudgeMessage::requestAddFriendsToGroupWithGroupId(const QString &groupId, const QString &applicant) {
  ui::StatusHud::showBusyText(QStringLiteral("添加中..."));
  QPointer<JudgeMessage> self(this);
  chat().addGroupMembersAsync({applicant}, groupId, QString(), [self](const ImGroup &, const ImError &error) {
    // Hidden before the page is checked, because the busy status is not the page's own and would
    // stay up if the page had gone.
    ui::StatusHud::hideStatus();
    if (!self) return;
    // A failed add shows a hint and leaves the page open; it does not undo the approval the host
    // has already accepted.
    if (error.isError()) return self->showHint(QStringLiteral("添加失败"));
    self->showHint(QStringLiteral("添加成功"));
    Dispatch::after(kJudgeAddedPopDelay, [self] {
      if (!self) return;
      ui::NavigationController *nav = self->navigationController();
      // During the delay the reviewer may have gone back or opened another page, so the pop
      // happens only while this page is still on top.
      if (nav && nav->topViewController() == self) nav->popViewController(true);
    });
  });
}

// Both lists lose the same index before the table is told, so numberOfRowsInSection already gives
// the new count when the row is deleted. The delegate then gets the requests that remain, an empty
// list after the last one.
void JudgeMessage::removeRequest(quint64 key) {
  const qsizetype index = keys_.indexOf(key);
  if (index < 0) return;
  keys_.removeAt(index);
  data_.removeAt(index);
  if (tableView_)
    tableView_->deleteRowsAtIndexPaths({ui::IndexPath{0, int(index)}}, ui::TableView::RowAnimation::Fade);
  if (delegate_) delegate_->didJudgeMessageWithInfos(data_);
}
