// The post detail page comments: the reply bar, replying, and deleting a comment.
#include "WXViewDetailController.h"
#include "WXViewDetailControllerKit.h"

#include "ApiHttpClient.h"
#include "BarButtonItem.h"
#include "HostConfig.h"
#include "Log.h"
#include "NetWorkingManager.h"
#include "ProfileCompletionGate.h"
#include "StatusPostPages.h"
#include "StatusPostRequests.h"
#include "Value.h"
#include "WFActionSheet.h"
#include "WFPopView.h"

// ---- comments ----

void WXViewDetailController::openBar(const QString &placeholder, int tag, const QString &text) {
  // Creates the bar along the bottom edge, 44 high: in a view 600 high it starts at 556. Callers
  // check first that replyView_ is null, since a second call would replace the pointer and leave
  // the earlier bar in the view. The tag is the row the reply belongs to; text refills a bar whose
  // comment could not be sent.
  replyView_ = YMReplyInputView::initWithFrame(QRect(0, view()->height() - 44, view()->width(), 44), view());
  replyView_->setDelegate(this);
  replyView_->setReplyTag(tag);
  if (!placeholder.isEmpty()) replyView_->setPlaceholder(placeholder);
  if (!text.isEmpty()) replyView_->setText(text);
  replyView_->show();
}

void WXViewDetailController::placeReplyView() {
  if (replyView_) replyView_->fitPage(view()->size());
}

void WXViewDetailController::replyMessage() {
  // One bar at a time: an open one keeps its text. Without a selected row the reply goes to row 0.
  // No placeholder is given, as this answers the post and not a comment.
  if (replyView_) return;
  openBar(QString(), selectedRow_ >= 0 ? selectedRow_ : 0, QString());
}

// A tap on a comment does one of two things: the member's own comment opens the delete question,
// another member's opens the reply bar addressed to its writer. Row and index are checked first,
// because the list may have become shorter since the row was drawn.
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
  // This check comes after the branch for own comments, so deleting one does not ask for a
  // complete profile, while answering does.
  if (!ProfileCompletionGate::check(gatePresenter())) return;
  // Kept as a copy of the comment, not as an index: YMReplyInputWithReply reads it when the text
  // is sent and thereby knows that this is an answer to a comment.
  answered_ = c;
  openBar(QStringLiteral("回复%1：").arg(c.replyUser), row, QString());
}

void WXViewDetailController::longClickRichText(int row, int replyIndex) {
  if (operationView_) operationView_->dismiss();
  // Through a long press, the owner of the post may delete any comment under it; for other members
  // the press has no effect beyond closing the action bar.
  if (!isOwn(dataSource_.value(QStringLiteral("fbz_ID")))) return;
  openDeleteSheet(row, replyIndex);
}

void WXViewDetailController::openDeleteSheet(int row, int index) {
  auto *sheet = new WFActionSheet(QStringLiteral("删除评论？"));
  sheet->setActionIndex(index);
  sheet->setIndex(row);
  QPointer<WXViewDetailController> self(this);
  // The row and index are those from when the sheet opened. deleteComment checks their range
  // again, as the list may have changed while the question was showing.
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

// Removes the comment from the page at once and asks the host to delete it. A comment without an
// ID is removed on the page alone, with no request.
void WXViewDetailController::deleteComment(int row, int index) {
  replyIndex_ = -1;
  if (row < 0 || row >= tableDataSource_.size()) return;
  QList<WFReplyBody> &replies = tableDataSource_[row].replyDataSource();
  if (index < 0 || index >= replies.size()) return;
  // The id is copied out here because removeAt below destroys the entry it comes from.
  const QString id = replies.at(index).ID;
  if (!id.isEmpty()) {
    // The line goes now: a load of the post out since before would bring it back.
    loads_.changed();
    QPointer<WXViewDetailController> self(this);
    // The outcome is not looked at: success or failure, the page loads the post again, so a
    // comment the host still has returns to the list.
    ApiHttpClient::sharedClient()->POST(HostConfig::apiHost() + kDeleteCommentPath, QVariantMap{{QStringLiteral("id"), id}},
                                        [self](const QVariant &, const WebResponse &, const WebError &) {
                                          if (!self) return;
                                          self->tableviewRefeshData();
                                          WXViewDetailControllerKit::postNotification(WXViewDetailControllerKit::kActionChanged);
                                        });
  }
  replies.removeAt(index);
  // The heights are measured after the removal and before the reload, since rowHeight counts
  // replyHeight.
  relayoutReplies(row);
  if (mainTable_) mainTable_->reloadData();
}

// Sends the text as a comment on the post, or as an answer if answered_ is set. A refused text
// shows its reason and sends nothing.
void WXViewDetailController::YMReplyInputWithReply(const QString &replyText, int appendTag) {
  const QString refusal = StatusPostPages::commentRefusal(replyText);
  if (!refusal.isEmpty()) return showHint(refusal);
  const QString me = StatusPostRequests::ownId();
  // These values describe a plain comment: DiscussType "1" with the fields of the answered member
  // empty. An answer replaces them below with type "2", the member's id and name, and the
  // comment's ID in yl1.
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
  // A refusal says why in the host's words (the post deleted meanwhile, a
  // limit); a lost request, or a refusal without words, says it failed.
  auto failed = [self, replyText, appendTag, placeholder, answered](const QString &why) {
    if (!self) return;
    self->showHint(why.isEmpty() ? QStringLiteral("评论发送失败") : why);
    // The member may have opened another bar while the request ran; its text is not overwritten,
    // and the failure is then shown as a hint alone.
    if (self->replyView_) return;
    self->openBar(placeholder, appendTag, replyText);
    if (!answered) return;
    // The bar is new, so the answered comment has to be set again; otherwise a second attempt
    // would go out as a plain comment.
    self->answered_ = answered;
    self->replyIndex_ = -1;
    if (!self->tableDataSource_.isEmpty() && self->tableDataSource_.first().messageBody()) {
      const QList<WFReplyBody> &shown = self->tableDataSource_.first().messageBody()->posterReplies;
      // The index is looked up by ID, because the list may have shifted: a comment that was at 3
      // is found at 2 after an earlier one is deleted. If it is gone, replyIndex_ stays -1, and
      // the answer can still be sent from the copy.
      for (int i = 0; i < shown.size(); ++i)
        if (shown.at(i).ID == answered->ID) self->replyIndex_ = i;
    }
  };
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + kCommentPath, params,
      [self, failed](const QVariant &reply) {
        if (!self) return;
        const QVariantMap map = reply.toMap();
        // A reply that arrives is not yet a success: a Result below 1 is a refusal and takes the
        // same path as a lost request, with the host's message if there is one.
        if (Value::longLongValue(map.value(QStringLiteral("Result"))) < 1)
          return failed(Value::text(map.value(QStringLiteral("Message"))).trimmed());
        self->tableviewRefeshData();
        WXViewDetailControllerKit::postNotification(WXViewDetailControllerKit::kActionChanged);
      },
      [failed](const WebError &) { failed(QString()); });
  // This runs before the host has answered and adds no comment to the list; the new one appears
  // with the refresh after a successful reply.
  relayoutReplies(appendTag);
  if (mainTable_) mainTable_->reloadData();
}

// Puts away the reply bar and all that belongs to it. deleteLater lets a bar that is still
// handling an event finish first. The pointer is cleared at once so that a new bar can open, and
// answered_ is reset so that the next plain reply is not sent as an answer.
void WXViewDetailController::destorySelf() {
  if (replyView_) replyView_->deleteLater();
  replyView_ = nullptr;
  replyIndex_ = -1;
  answered_.reset();
}
