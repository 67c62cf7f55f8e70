// What a member does on a post in the feed: likes, dislikes, deleting, replies and taps on its parts.
#include "WXViewController.h"
#include "WXViewControllerKit.h"

#include <algorithm>

#include "BarButtonItem.h"
#include "FollowedIdList.h"
#include "HostConfig.h"
#include "LoginManager.h"
#include "MessageReadManager.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "OverlayHud.h"
#include "OverlayHudAdd.h"
#include "PageOpener.h"
#include "Pasteboard.h"
#include "ProfileCompletionGate.h"
#include "StatusPostItem.h"
#include "StatusPostPages.h"
#include "StatusPostRequests.h"
#include "UIAlertControllerShow.h"
#include "Value.h"
#include "WFActionSheet.h"
#include "WFPopView.h"
#include "YMButton.h"

// Passes the poster's id and the record's relation value straight to FollowedIdList;
// cellForRowAtIndexPath uses the result as the selected state of the follow button.
bool WXViewController::dealCellAttentionButtonSelectedWithCRUID(const QString &cruid, const QVariant &relation) {
  return FollowedIdList::isFollowed(cruid, relation);
}

// Request completions look a post up again through this, because a row number taken before the
// request may belong to another post by the time the reply lands.
int WXViewController::rowOfPost(const QString &postId) const {
  return int(dataSource_.rowOfId(postId));
}

// Refreshes one row's stored layout after its message body was changed in place. The row is not
// checked here, so callers must have checked it against tableDataSource_, and they reload the
// table themselves afterwards.
void WXViewController::relayoutFavour(int row) {
  YMTextData &y = tableDataSource_[row];
  y.setMessageBody(y.messageBody());
  y.attributedDataFavour.clear();
  const double w = y.layoutWidth();
  // The text folds again.
  y.shuoshuoHeight = y.calculateShuoshuoHeightWithWidth(w, false);
  // Both text heights are stored because rowHeight picks one of them by foldOrNot.
  y.unFoldShuoHeight = y.calculateShuoshuoHeightWithWidth(w, true);
  // Zero has a meaning of its own in rowHeight, which then adds 30 instead of 8: when this height
  // falls from 20 to 0, that part of the row goes from 28 to 30.
  y.favourHeight = y.calculateFavourHeightWithWidth(w);
}

// Toggles the member's like on the selected row. The record, the shared message body and the
// layout are changed at once, without waiting for the request's reply, unlike stepAction, which
// changes them after a successful reply.
void WXViewController::addLike() {
  const int row = selectedRow_;
  // The row indexes both lists, and tableDataSource_ can be shorter than dataSource_ while a page
  // is being laid out, so both sizes are checked.
  if (row < 0 || row >= dataSource_.size() || row >= tableDataSource_.size()) return;
  QVariantMap d = dataSource_.at(row).toMap();
  WFMessageBodyPtr m = tableDataSource_.at(row).messageBody();
  if (!m) return;
  const QString postId = Value::text(d.value(QStringLiteral("ID")));
  QVariantList likers = StatusPostItem::jsonList(d.value(QStringLiteral("yl0")));
  if (m->isFavour) {
    StatusPostPages::removeOwnLike(likers, *m);
    // Taking the name also drops it from the hash, so one like gives back at most one name.
    const QString back = lastFaver_.take(postId);
    if (!back.isEmpty()) m->posterFavour.prepend(back);
    StatusPostRequests::unlike(postId);
  } else {
    StatusPostPages::addOwnLike(d, likers, *m);
    // Keeps the shown names within the limit. With a limit of 3 and the names A, B, C, D, A is
    // stored under the post's id and B, C, D stay; a later unlike puts A back in front.
    if (m->posterFavour.size() > YMTextData::kFeedFavourLimit) lastFaver_.insert(postId, m->posterFavour.takeFirst());
    // A like withdraws a dislike, after the like has gone through.
    StatusPostRequests::like(postId, [postId] { StatusPostRequests::despise(postId, false); });
  }
  // The record is a copy, so the new liker list has to be written back: getZandPLNumberStr counts
  // the likes from yl0 and showPeopleWithName looks up names in it.
  d.insert(QStringLiteral("yl0"), StatusPostPages::likersJson(likers));
  dataSource_[row] = d;
  // A list asked before the like would take it back.
  loads_.changed();
  relayoutFavour(row);
  if (mainTable_) mainTable_->reloadData();
}

void WXViewController::stepAction() {
  const int row = selectedRow_;
  if (row < 0 || row >= dataSource_.size() || row >= tableDataSource_.size()) return;
  const QString postId = Value::text(dataSource_.at(row).toMap().value(QStringLiteral("ID")));
  WFMessageBodyPtr m = tableDataSource_.at(row).messageBody();
  if (!m || postId.isEmpty()) return;
  QPointer<WXViewController> self(this);
  // Fixed before the request leaves, so the reply is handled for the direction that was asked even
  // if the body's flag changes meanwhile.
  const bool stepping = !m->isSteped;
  StatusPostRequests::despise(postId, stepping, [self, postId, stepping](const QVariant &reply, bool ok) {
    // The order matters: the page may be gone when the reply comes, so self is tested before it is
    // handed on, and a failed or refused request leaves the row as it was.
    if (!self || !ok || StatusPostPages::despiseRefused(self, reply)) return;
    StatusPostPages::despiseDone(self, stepping);
    self->loads_.changed();
    // The post as it is listed now: the list may have been refreshed meanwhile.
    const int at = self->rowOfPost(postId);
    if (at < 0 || at >= self->tableDataSource_.size()) return;
    WFMessageBodyPtr body = self->tableDataSource_.at(at).messageBody();
    if (!body) return;
    QVariantMap d = self->dataSource_.at(at).toMap();
    // Changes both the record copy and the shared body; the copy takes effect when it is stored
    // back below.
    StatusPostPages::applyDislike(d, *body, postId);
    self->dataSource_[at] = d;
    self->relayoutFavour(at);
    if (self->mainTable_) self->mainTable_->reloadData();
  });
}

// Turns the row into a post id before asking for confirmation, since the list can be refreshed
// while the question is open. The row is searched again once the delete has gone through.
void WXViewController::didDeleteStateWithStamp(int row) {
  if (row < 0 || row >= dataSource_.size()) return;
  const QString postId = Value::text(dataSource_.at(row).toMap().value(QStringLiteral("ID")));
  QPointer<WXViewController> self(this);
  StatusPostPages::confirmDeletePost(
      this, postId, [self] { ui::OverlayHud::hideOn(self->view(), true); },
      [self, postId] {
        // A list asked before the delete would bring the post back.
        self->loads_.removed({postId});
        const int at = self->rowOfPost(postId);
        if (at >= 0) {
          // Records, bodies and layouts share one row numbering, so the same index leaves all
          // three; dropping it from just one would pair later posts with the wrong layouts.
          self->dataSource_.removeAt(at);
          if (at < self->contentDataSource_.size()) self->contentDataSource_.removeAt(at);
          if (at < self->tableDataSource_.size()) self->tableDataSource_.removeAt(at);
          if (self->selectedRow_ == at) self->selectedRow_ = -1;
          if (self->mainTable_) self->mainTable_->reloadData();
        }
        // Runs even when the post is no longer listed, because the delete itself has succeeded and
        // observers of the notification still need to hear of it.
        self->showHint(QStringLiteral("删除成功"));
        NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("didDeleteState"));
      });
}

WFPopView *WXViewController::operationView() {
  return StatusPostPages::actionBar(operationView_, this, [this](int tag) { operationChosen(tag); });
}

// Remembers the row when toggleActionBar returns true, because the pop-up's choice carries a tag
// and no row: addLike, stepAction and replyMessage all read selectedRow_. For a row without a
// layout, null is passed and the post counts as not the member's own.
void WXViewController::replyAction(YMButton *button) {
  const int row = button->appendIndexPath().row;
  const bool listed = row >= 0 && row < tableDataSource_.size();
  const bool own = listed && ownId(dataSource_.value(row).toMap().value(QStringLiteral("fbz_ID")));
  if (StatusPostPages::toggleActionBar(operationView(), mainTable_, button, listed ? &tableDataSource_.at(row) : nullptr,
                                       own))
    selectedRow_ = row;
}

void WXViewController::operationChosen(int tag) {
  StatusPostPages::runAction(gatePresenter(), tag, [this] { replyMessage(); }, [this] { addLike(); },
                             [this] { stepAction(); });
}

// Goes by the kind of feed alone, whereas detailTypeForRow also looks at the poster and the
// record. In the circle friends' feed the member's own post gives 1 here and 3 there.
int WXViewController::textTapDetailType() const {
  if (type_ == kCircleFriendsFeed) return 1;
  if (type_ == kFollowedFeed) return 2;
  return 0;
}

// Opens the detail page for the selected post with the last argument true; a plain tap on the text
// opens it with false.
void WXViewController::replyMessage() {
  if (selectedRow_ < 0 || selectedRow_ >= dataSource_.size()) return;
  pushDetail(selectedRow_, textTapDetailType(), true);
}

void WXViewController::TextViewTapedWithIndex(int row) {
  if (row < 0 || row >= dataSource_.size()) return;
  pushDetail(row, textTapDetailType(), false);
}

void WXViewController::userHeaderViewTapedWithIndex(int row) {
  if (row < 0 || row >= dataSource_.size()) return;
  StatusPostPages::openMember(this, Value::str(dataSource_.at(row).toMap().value(QStringLiteral("fbz_ID"))));
}

// Acts on an index of -1 and ignores other values. The name is matched against the record's
// likers, and the first match ends the search, even if its id is empty and nothing opens.
void WXViewController::showPeopleWithName(const QString &name, int index, int row) {
  if (index != -1 || row < 0 || row >= dataSource_.size()) return;
  for (const QVariant &v : StatusPostItem::jsonList(dataSource_.at(row).toMap().value(QStringLiteral("yl0")))) {
    const QVariantMap liker = v.toMap();
    if (Value::text(liker.value(QStringLiteral("CRUName"))) != name) continue;
    const QString id = Value::text(liker.value(QStringLiteral("CRUID")));
    if (!id.isEmpty()) StatusPostPages::openMember(this, id);
    return;
  }
}

QVariantList WXViewController::largePictureURLs(const QStringList &paths, int tapped, int *index) {
  return StatusPostPages::largePictureURLs(paths, tapped, index);
}

void WXViewController::showImageViewWithImageViews(const QStringList &paths, int index) {
  StatusPostPages::showLargePictures(paths, index);
}

void WXViewController::attentionButtonPressedWithIndex(int) {
  // The table reloads when the follow has gone through, not inside the
  // press: a reload here refills the pressed cell with another row.
  if (!LoginManager::sharedManager()->isOver()) ProfileCompletionGate::check(gatePresenter());
}

void WXViewController::attentionChangedWithIndex(int, const QString &) {
  // Every row of that poster shows the new state.
  if (mainTable_) mainTable_->reloadData();
}

// The whole layout is replaced by the one handed in, so its fold flag and heights stay together
// for rowHeight when the table reloads.
void WXViewController::changeFoldState(const YMTextData &data, int row) {
  if (operationView_) operationView_->dismiss();
  if (row < 0 || row >= tableDataSource_.size()) return;
  tableDataSource_[row] = data;
  if (mainTable_) mainTable_->reloadData();
}

void WXViewController::longClickRichText(int row, int replyIndex) {
  if (operationView_) operationView_->dismiss();
  if (row < 0 || row >= tableDataSource_.size()) return;
  const QList<WFReplyBody> &replies = tableDataSource_[row].replyDataSource();
  if (replyIndex >= 0 && replyIndex < replies.size()) ui::Pasteboard::general().setString(replies.at(replyIndex).replyInfo);
}

// A tap on the member's own comment offers to delete it; a tap on another's opens the reply input.
// Whose comment it is gets decided by comparing names.
void WXViewController::clickRichText(int row, int replyIndex) {
  if (operationView_) operationView_->dismiss();
  if (row < 0 || row >= tableDataSource_.size()) return;
  const QList<WFReplyBody> &replies = tableDataSource_[row].replyDataSource();
  if (replyIndex < 0 || replyIndex >= replies.size()) return;
  // Kept for later: the delete action reads it as the line to remove, and YMReplyInputWithReply as
  // the comment being answered.
  replyIndex_ = replyIndex;
  if (replies.at(replyIndex).replyUser == StatusPostRequests::ownName()) {
    auto *sheet = new WFActionSheet(QStringLiteral("删除评论？"));
    sheet->setActionIndex(row);
    QPointer<WXViewController> self(this);
    QPointer<WFActionSheet> guard(sheet);
    sheet->addAction(ui::AlertAction(QStringLiteral("取消"), ui::AlertAction::Style::Cancel, [self] {
      if (self) self->replyIndex_ = -1;
    }));
    // Captures the row number rather than the replies reference, which may dangle if the list
    // changes while the sheet is open; row and line are checked again before use.
    sheet->addAction(ui::AlertAction(QStringLiteral("确定"), ui::AlertAction::Style::Destructive, [self, row] {
      if (!self) return;
      const int line = self->replyIndex_;
      // Reset once read, so that the next reply does not name the user of a line already dealt
      // with.
      self->replyIndex_ = -1;
      if (row >= self->tableDataSource_.size()) return;
      YMTextData &y = self->tableDataSource_[row];
      if (line < 0 || line >= y.replyDataSource().size()) return;
      y.replyDataSource().removeAt(line);
      StatusPostPages::relayoutReplies(y, y.layoutWidth());
      if (self->mainTable_) self->mainTable_->reloadData();
    }));
    presentViewController(sheet, true);
    return;
  }
  if (replyView_) return;
  if (!ProfileCompletionGate::check(gatePresenter())) return;
  // A strip 44 high along the bottom edge: in a view 640 high it starts at 596.
  replyView_ = YMReplyInputView::initWithFrame(QRect(0, view()->height() - 44, view()->width(), 44), view());
  replyView_->setDelegate(this);
  // The tag is the row, and YMReplyInputWithReply uses its appendTag as an index into
  // tableDataSource_.
  replyView_->setReplyTag(row);
  replyView_->setPlaceholder(QStringLiteral("回复%1：").arg(replies.at(replyIndex).replyUser));
  replyView_->show();
}

void WXViewController::YMReplyInputWithReply(const QString &replyText, int appendTag) {
  const QString refusal = StatusPostPages::commentRefusal(replyText);
  if (!refusal.isEmpty()) return showHint(refusal);
  if (appendTag < 0 || appendTag >= tableDataSource_.size()) return;
  YMTextData &y = tableDataSource_[appendTag];
  WFReplyBody body;
  body.replyUser = StatusPostRequests::ownName();
  body.replyInfo = replyText;
  // Has to come before the append. With three replies the valid indexes are 0 to 2; an index of 3
  // leaves repliedUser unset here, but after the append it would point at the new comment itself.
  if (replyIndex_ >= 0 && replyIndex_ < y.replyDataSource().size()) body.repliedUser = y.replyDataSource().at(replyIndex_).replyUser;
  y.replyDataSource().append(body);
  StatusPostPages::relayoutReplies(y, y.layoutWidth());
  if (mainTable_) mainTable_->reloadData();
}
