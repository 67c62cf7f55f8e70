// The post detail page action bar: likes and dislikes, deleting the post and reporting it.
#include "WXViewDetailController.h"
#include "WXViewDetailControllerKit.h"

#include "ApiHttpClient.h"
#include "BarButtonItem.h"
#include "HostConfig.h"
#include "LoginManager.h"
#include "MessageReadManager.h"
#include "NavigationController.h"
#include "NetWorkingManager.h"
#include "PageOpener.h"
#include "ProfileCompletionGate.h"
#include "ReportRequest.h"
#include "StatusHud.h"
#include "StatusPostItem.h"
#include "StatusPostPages.h"
#include "StatusPostRequests.h"
#include "UIAlertControllerShow.h"
#include "Value.h"
#include "ViewAnimator.h"
#include "WFPopView.h"
#include "YMButton.h"

// ---- the action bar, likes and dislikes ----

WFPopView *WXViewDetailController::operationView() {
  return StatusPostPages::actionBar(operationView_, this, [this](int tag) { operationChosen(tag); });
}

// Opens or closes the action bar beside the tapped button. A button whose row is no longer in the
// list passes a null row. selectedRow_ changes only when toggleActionBar returns true, and
// replyMessage later hands that row to the reply bar.
void WXViewDetailController::replyAction(YMButton *button) {
  const int row = button->appendIndexPath().row;
  const bool shown = row >= 0 && row < tableDataSource_.size();
  if (StatusPostPages::toggleActionBar(operationView(), mainTable_, button, shown ? &tableDataSource_.at(row) : nullptr,
                                       isOwn(dataSource_.value(QStringLiteral("fbz_ID")))))
    selectedRow_ = row;
}

// Maps the tag of the chosen action to one of three handlers: reply, like or dislike. The
// presenter goes along so that runAction has a page to work from.
void WXViewDetailController::operationChosen(int tag) {
  StatusPostPages::runAction(gatePresenter(), tag, [this] { replyMessage(); }, [this] { addLike(); },
                             [this] { stepAction(); });
}

// Measures the likes of the post again after a like or dislike has changed its body. Callers
// change the body first and reload the table afterwards, because rowHeight reads favourHeight; a
// reload before this step would use the old height.
void WXViewDetailController::relayoutFavour() {
  if (tableDataSource_.isEmpty()) return;
  YMTextData &y = tableDataSource_[0];
  y.setMessageBody(y.messageBody());
  y.attributedDataFavour.clear();
  // The likes are laid out 40 narrower than the text: with a text width of 300 they are measured
  // at 260.
  y.favourHeight = y.calculateFavourHeightWithWidth(textWidth(view()->width()) - 40);
}

void WXViewDetailController::relayoutReplies(int row) {
  if (row < 0 || row >= tableDataSource_.size()) return;
  StatusPostPages::relayoutReplies(tableDataSource_[row], textWidth(view()->width()));
}

void WXViewDetailController::tellOpener() {
  if (delegate_) delegate_->shouldRefreshWithData(dataSource_);
}

// Toggles the member's like. The page is updated at once, without waiting for the host, while the
// request runs on its own. The body's isFavour decides the direction. An empty page or a row
// without a body does nothing.
void WXViewDetailController::addLike() {
  if (tableDataSource_.isEmpty() || dataSource_.isEmpty()) return;
  WFMessageBodyPtr body = tableDataSource_.first().messageBody();
  if (!body) return;
  // Work goes on in a copy of the record; dataSource_ is replaced in one step further down, once
  // the list of likers is complete.
  QVariantMap d = dataSource_;
  const QString postId = Value::text(d.value(QStringLiteral("ID")));
  QVariantList likers = StatusPostItem::jsonList(d.value(QStringLiteral("yl0")));
  QPointer<WXViewDetailController> self(this);
  if (body->isFavour) {
    StatusPostPages::removeOwnLike(likers, *body);
    // The reply handler captures nothing from the page, so the notification still goes out to the
    // other pages if this one has closed by then.
    ApiHttpClient::sharedClient()->POST(
        HostConfig::apiHost() + StatusPostRequests::kUnlikePath,
        QVariantMap{{QStringLiteral("id"), postId}, {QStringLiteral("cruid"), StatusPostRequests::ownId()}},
        [](const QVariant &, const WebResponse &, const WebError &error) {
          if (!error) WXViewDetailControllerKit::postNotification(WXViewDetailControllerKit::kActionChanged);
        });
  } else {
    StatusPostPages::addOwnLike(d, likers, *body);
    const QVariantMap params{{QStringLiteral("srID"), postId},
                             {QStringLiteral("sState"), QStringLiteral("1")},
                             {QStringLiteral("CRUID"), StatusPostRequests::ownId()},
                             {QStringLiteral("CRUName"), StatusPostRequests::ownName()}};
    // Two requests run in sequence: the like, then the withdrawal of a dislike. If both succeed,
    // the page reloads and the other pages are told. If the like fails but the withdrawal
    // succeeds, nothing more happens here. If the withdrawal fails, only the opener is told.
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
            WXViewDetailControllerKit::postNotification(WXViewDetailControllerKit::kActionChanged);
          });
        });
  }
  // Both branches meet here. The likers go back into the record as JSON text under the key they
  // were read from, so the next toggle starts from the current list.
  d.insert(QStringLiteral("yl0"), StatusPostPages::likersJson(likers));
  dataSource_ = d;
  // Marks the post as changed locally, so that a load already under way does not put the former
  // likes back. The layout must follow before the reload, and the opener comes last because it is
  // handed the finished dataSource_.
  loads_.changed();
  relayoutFavour();
  if (mainTable_) mainTable_->reloadData();
  tellOpener();
}

// Toggles the member's dislike. Unlike addLike, it waits for the host: the record and the row stay
// as they are until the reply has been accepted.
void WXViewDetailController::stepAction() {
  if (tableDataSource_.isEmpty() || dataSource_.isEmpty()) return;
  WFMessageBodyPtr body = tableDataSource_.first().messageBody();
  if (!body) return;
  const QString postId = Value::text(dataSource_.value(QStringLiteral("ID")));
  QPointer<WXViewDetailController> self(this);
  // The direction is fixed before the request, so the reply is handled for what was asked even if
  // the body changes meanwhile: isSteped false sends true, isSteped true sends false.
  const bool stepping = !body->isSteped;
  StatusPostRequests::despise(postId, stepping, [self, postId, stepping](const QVariant &reply, bool ok) {
    if (!self || !ok || StatusPostPages::despiseRefused(self, reply)) return;
    StatusPostPages::despiseDone(self, stepping);
    // This and the notification come before the check of the post's id, as the host has already
    // taken the change whatever the page shows now.
    self->loads_.changed();
    WXViewDetailControllerKit::postNotification(WXViewDetailControllerKit::kActionChanged);
    // The post as the page holds it now: a refresh may have come meanwhile.
    if (self->tableDataSource_.isEmpty() || Value::text(self->dataSource_.value(QStringLiteral("ID"))) != postId) return;
    // The body is fetched again rather than captured from before the request, since a refresh may
    // have replaced the row and its body.
    WFMessageBodyPtr b = self->tableDataSource_.first().messageBody();
    if (!b) return;
    QVariantMap d = self->dataSource_;
    StatusPostPages::applyDislike(d, *b, postId);
    self->dataSource_ = d;
    self->relayoutFavour();
    if (self->mainTable_) self->mainTable_->reloadData();
    self->tellOpener();
  });
}

// ---- deleting the post ----

void WXViewDetailController::didDeleteStateWithStamp(int) {
  // The id is read before the question is shown, so the deletion concerns the post that was on the
  // page when it was asked for. Without an id there is nothing to ask.
  const QString postId = Value::text(dataSource_.value(QStringLiteral("ID")));
  if (postId.isEmpty()) return;
  QPointer<WXViewDetailController> self(this);
  StatusPostPages::confirmDeletePost(this, postId, [] { ui::StatusHud::hideStatus(); }, [self] {
    // The feed page observes this name and reloads its list, which drops the deleted post there.
    WXViewDetailControllerKit::postNotification(QStringLiteral("didDeleteState"));
    ui::NavigationController *nav = self->navigationController();
    // The page is popped only while it is on top of the stack. With another page above it, a pop
    // would close that one instead, so the hint is shown here and the stack stays as it is.
    if (!nav || nav->topViewController() != self) return self->showHint(QStringLiteral("删除成功"));
    nav->popViewController(true);
    // The page is gone: the hint shows on the page beneath.
    if (ui::ViewController *under = nav->topViewController()) under->showHint(QStringLiteral("删除成功"));
  });
}

// While isOver() is true the profile is not checked. The result of the check is not used, since
// nothing here depends on it.
void WXViewDetailController::attentionButtonPressedWithIndex(int) {
  // The row sends the follow itself; the page only asks for a complete profile.
  if (!LoginManager::sharedManager()->isOver()) ProfileCompletionGate::check(gatePresenter());
}

// ---- report ----

void WXViewDetailController::JBButtonPressed() {
  // Takes the focus from whatever field holds it before the report panel comes up, so typing does
  // not go on behind the panel.
  if (QWidget *focus = view()->focusWidget()) focus->clearFocus();
  report_.show();
}

void WXViewDetailController::closeReport() { report_.hide(); }

void WXViewDetailController::cancelBtnPressed() { closeReport(); }

// Rows count from 0 and report types from 1: row 0 becomes "1", which requestReportCommitWithType
// turns back into reason 0. The two shifts must stay in step.
void WXViewDetailController::okButtonPressedWithSelectedRow(int row) {
  closeReport();
  requestReportCommitWithType(QString::number(row + 1));
}

void WXViewDetailController::requestReportCommitWithType(const QString &type) {
  bool ok = false;
  const int reason = type.toInt(&ok);
  // A type that is not a whole number sends nothing.
  if (!ok) return;
  ReportRequest::sendFromReportTable(HTTPRequest(), reason - 1, QStringLiteral("3"),
                                     Value::text(dataSource_.value(QStringLiteral("ID"))));
}
