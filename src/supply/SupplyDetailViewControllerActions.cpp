// The supply detail page actions: likes, dislikes, favourites and comments, reporting and contacting the poster.
#include "SupplyDetailViewController.h"
#include "BlankText.h"

#include <QTextEdit>
#include <algorithm>

#include "AddressOpener.h"
#include "ApiRequestHandle.h"
#include "MessageReadManager.h"
#include "NavigationController.h"
#include "PageOpener.h"
#include "PhoneAddress.h"
#include "ReportRequest.h"
#include "SessionStore.h"
#include "SupplyViewKit.h"
#include "UIAlertControllerShow.h"
#include "Value.h"

// ---- actions ----

namespace supplydetail {
// Codes whose reply flips a like, dislike or favourite flag.
bool isFlagRequest(const QString &code) {
  // Paired as the senders below use them: 5 and 6 set and withdraw a like, 1 and 2 a dislike, 7
  // and 8 a favourite. Codes 3 (comment) and 4 (delete) stay out, so a comment on its way does not
  // hold back these buttons.
  return code == "1" || code == "2" || code == "5" || code == "6" || code == "7" || code == "8";
}
QString ownName() { return Value::str(SessionStore::userInfoRecord().value(QStringLiteral("sName"))); }
}  // namespace supplydetail

// Indices follow the order in handleDataWithData: 0 like, 1 dislike, 2 favourite.
int SupplyDetailViewController::flag(int i) const { return Value::intValue(actionStatusArr_.value(i)); }
// Indices here are 0 likes, 1 dislikes, 2 comments; index 2 means something else than in flag().
int SupplyDetailViewController::count(int i) const { return Value::intValue(actionMutableArr_.value(i)); }

void SupplyDetailViewController::setFlag(int i, int value) {
  // The list is empty until a detail has loaded, and writing past its end would be invalid, so
  // such a write is dropped.
  if (i >= 0 && i < actionStatusArr_.size()) actionStatusArr_[i] = value;
}

void SupplyDetailViewController::addToCount(int i, int delta) {
  // A count stops at zero: 0 with a delta of -1 stays 0.
  if (i >= 0 && i < actionMutableArr_.size()) actionMutableArr_[i] = std::max(0, count(i) + delta);
}

// Takes out the first entry with the member's own id and stops there; without one the list stays
// as it is. The like count is the caller's to lower.
void SupplyDetailViewController::removeOwnLiker() {
  for (qsizetype i = 0; i < giveYesArray_.size(); ++i) {
    if (SupplyViewKit::isOwnId(giveYesArray_.at(i).toMap().value(QStringLiteral("CRUID")))) {
      giveYesArray_.removeAt(i);
      return;
    }
  }
}

// The base that senders copy and then overwrite. The post's id comes from the loaded detail, not
// from the record the page was opened with.
QVariantMap SupplyDetailViewController::actionPara(const QString &requestType, const QString &state) const {
  return {{QStringLiteral("CRUID"), SessionStore::memberId()},
          {QStringLiteral("sdID"), Value::str(supplyDetailDic_.value(QStringLiteral("ID")))},
          {QStringLiteral("DiscussContent"), QString("")},
          {QStringLiteral("DiscussType"), QString("")},
          {QStringLiteral("Name"), supplydetail::ownName()},
          {QStringLiteral("bDespiseCRUID"), QString("")},
          {QStringLiteral("b_DiscussCRUID"), QString("")},
          {QStringLiteral("b_DiscussName"), QString("")},
          {QStringLiteral("psdsrID"), QString("")},
          {QStringLiteral("_requestType"), requestType},
          {QStringLiteral("sState"), state}};
}

void SupplyDetailViewController::requestSupplyActionsWithPara(const QVariantMap &para, const QString &completeString) {
  // Counted before the send and taken back in handleActionReply, so each flag request needs
  // exactly one reply to release the buttons.
  if (supplydetail::isFlagRequest(Value::str(para.value(QStringLiteral("_requestType"))))) ++flagRequestsOut_;
  QPointer<SupplyDetailViewController> self(this);
  // The parameters travel with the callback because the reply handler builds the new comment or
  // liker row from them. The page may be gone by then, hence the guarded pointer.
  HTTPRequest()->requestWithURL(kActionPath, para, ApiRequestHandle::POST, QString(), QString(), completeString,
                                [self, para, completeString](const QVariant &reply, bool) {
                                  if (self) self->handleActionReply(reply, para, completeString);
                                });
}

// The requests go out together, without waiting for each other. A like that replaces a dislike
// raises flagRequestsOut_ to 2, and taps stay blocked until both are answered.
void SupplyDetailViewController::sendFlagRequests(const QList<QPair<QVariantMap, QString>> &requests) {
  for (const auto &r : requests) requestSupplyActionsWithPara(r.first, r.second);
}

void SupplyDetailViewController::handleActionReply(const QVariant &reply, QVariantMap para,
                                                   const QString &completeString) {
  // Done ahead of the result check, so that a failed request also frees the buttons.
  if (supplydetail::isFlagRequest(Value::str(para.value(QStringLiteral("_requestType")))))
    flagRequestsOut_ = std::max(0, flagRequestsOut_ - 1);
  // Also ahead of the result check: sendBtnPressedWithString turned the button off, and after a
  // failure the member must be able to send again.
  chatView()->sendBtn()->setEnabled(true);
  const QVariantMap r = reply.toMap();
  if (Value::intValue(r.value(QStringLiteral("Result"))) < 1) return;
  // A detail asked before this answer came would undo it.
  loads_.changed();
  chatView()->PLTF()->setPlainText(QString(""));
  chatView()->PLTF()->clearFocus();

  const QString ownId = SessionStore::memberId();
  const QString ownName = supplydetail::ownName();
  // The completion text selects the local update, so these literals must match those the senders
  // pass. A follow-up request passes an empty text, matches no branch and only reloads the table.
  if (completeString == QStringLiteral("评论成功")) {
    para.insert(QStringLiteral("byDiscussCRUName"), QString(""));
    para.insert(QStringLiteral("byDiscussCRUID"), QString(""));
    para.insert(QStringLiteral("DiscussCRUID"), ownId);
    para.insert(QStringLiteral("DiscussCRUName"), ownName);
    para.insert(QStringLiteral("discussContent"), para.value(QStringLiteral("DiscussContent")));
    // The id the host gave the new comment. Later a deletion sends it as sdID and a reply as
    // psdsrID, and both find the row by it.
    para.insert(QStringLiteral("ID"), Value::str(r.value(QStringLiteral("Tag"))));
    PLMutableArr_.append(para);
    addToCount(2, 1);
  } else if (completeString == QStringLiteral("删除成功")) {
    // Ids compared as texts, as the records keep them.
    const QString id = Value::str(para.value(QStringLiteral("sdID")));
    // For a deletion sdID holds the comment's id, put there by commitEditingStyle. The row number
    // is not used, since rows may have moved since the request.
    for (qsizetype i = 0; i < PLMutableArr_.size(); ++i) {
      if (Value::str(PLMutableArr_.at(i).toMap().value(QStringLiteral("ID"))) != id) continue;
      PLMutableArr_.removeAt(i);
      // Lowered only when the row was found; if a reload has already dropped it, the count is left
      // alone.
      addToCount(2, -1);
      break;
    }
  } else if (completeString == QStringLiteral("回复成功")) {
    para.insert(QStringLiteral("byDiscussCRUID"), para.value(QStringLiteral("b_DiscussCRUID")));
    para.insert(QStringLiteral("byDiscussCRUName"), para.value(QStringLiteral("b_DiscussName")));
    para.insert(QStringLiteral("DiscussCRUID"), ownId);
    para.insert(QStringLiteral("DiscussCRUName"), ownName);
    para.insert(QStringLiteral("discussContent"), para.value(QStringLiteral("DiscussContent")));
    para.insert(QStringLiteral("ID"), Value::str(r.value(QStringLiteral("Tag"))));
    // The list may have been reloaded or changed since the send: the reply
    // goes under the comment it answers, found by its id, else at the end.
    const QString answered = Value::str(para.value(QStringLiteral("psdsrID")));
    qsizetype at = PLMutableArr_.size();
    for (qsizetype i = 0; i < PLMutableArr_.size(); ++i) {
      if (Value::str(PLMutableArr_.at(i).toMap().value(QStringLiteral("ID"))) == answered) {
        // With comments A, B, C, a reply to B (index 1) goes in at 2, right below B and above C
        // and any earlier replies to B.
        at = i + 1;
        break;
      }
    }
    PLMutableArr_.insert(at, para);
    addToCount(2, 1);
  } else if (completeString.contains(QStringLiteral("赞"))) {
    // Setting and withdrawing share this branch, and the flag held now tells which it was.
    // Example: disliked, with 4 likes and 2 dislikes, a like gives 5 and 1, and the flags become 1
    // and 0.
    if (flag(0)) {
      addToCount(0, -1);
      removeOwnLiker();
    } else {
      addToCount(0, 1);
      para.insert(QStringLiteral("CRUName"), para.value(QStringLiteral("Name")));
      // The entry already carries the member's CRUID from actionPara, which is how removeOwnLiker
      // finds it again.
      giveYesArray_.prepend(para);
      if (flag(1)) addToCount(1, -1);
    }
    // The flags change last, because the count updates above read their old values.
    setFlag(0, flag(0) ? 0 : 1);
    setFlag(1, 0);
  } else if (completeString.contains(QStringLiteral("踩"))) {
    // The mirror of the like branch, except that the page keeps no list of those who dislike; only
    // an own like being replaced touches the likers.
    if (flag(1)) {
      addToCount(1, -1);
    } else {
      addToCount(1, 1);
      if (flag(0)) {
        addToCount(0, -1);
        removeOwnLiker();
      }
    }
    setFlag(1, flag(1) ? 0 : 1);
    setFlag(0, 0);
  } else if (completeString.contains(QStringLiteral("收藏"))) {
    // A favourite has a flag but no count.
    setFlag(2, flag(2) ? 0 : 1);
  }
  supplyDetailTabel()->reloadData();
}

void SupplyDetailViewController::actionButtonPressedWithTag(int index) {
  // Commenting is handled ahead of the guard below, so it works even while a like is unanswered.
  if (index == 2) {
    chatView()->setTimes(0);
    focusCommentBar();
    return;
  }
  // A second tap before the first reply would flip the flags twice against
  // the server; nothing is known of the post before it has loaded.
  if (flagRequestsOut_ > 0 || actionStatusArr_.isEmpty()) return;
  if (index == 0) {
    if (flag(0)) return sendFlagRequests({{actionPara("6", "0"), QStringLiteral("取消赞成功")}});
    QList<QPair<QVariantMap, QString>> requests{{actionPara("5", "1"), QStringLiteral("点赞成功")}};
    // The follow-up has no completion text because the like's reply already clears the dislike
    // flag and its count. With a text containing 踩, its reply would find the flag at 0 and count a
    // new dislike.
    if (flag(1)) requests.append({actionPara("2", "0"), QString()});
    return sendFlagRequests(requests);
  }
  if (index == 1) {
    if (flag(1)) return sendFlagRequests({{actionPara("2", "0"), QStringLiteral("取消踩成功")}});
    QList<QPair<QVariantMap, QString>> requests{{actionPara("1", "1"), QStringLiteral("踩成功")}};
    // Silent for the same reason: the dislike's reply already removes the like.
    if (flag(0)) requests.append({actionPara("6", "0"), QString()});
    sendFlagRequests(requests);
  }
}

// The id passed in is not used; actionPara takes the loaded post's. Favourites share the waiting
// counter with likes and dislikes.
void SupplyDetailViewController::collectBtnPressedWithID(const QString &) {
  if (flagRequestsOut_ > 0 || actionStatusArr_.isEmpty()) return;
  if (flag(2)) sendFlagRequests({{actionPara("8", "0"), QStringLiteral("取消收藏成功")}});
  else sendFlagRequests({{actionPara("7", "1"), QStringLiteral("收藏成功")}});
}

void SupplyDetailViewController::sendPLToBuildOwnerWithString(const QString &text) { sendBtnPressedWithString(text); }

void SupplyDetailViewController::sendBtnPressedWithString(const QString &text) {
  // The bar's own hint texts count as nothing typed, so a comment made of exactly one of them is
  // refused too.
  if (isBlankText(text) || text == kReplyOwnerHint || text == CircleShuoShuoFooterView::kFirstHint) {
    showHint(kEmptyTextHint, float(-keyboardHeight_));
  } else {
    chatView()->PLTF()->clearFocus();
    // Stays off until handleActionReply runs, so one text cannot be sent twice meanwhile.
    chatView()->sendBtn()->setEnabled(false);
    QVariantMap para = actionPara("3", "1");
    para.insert(QStringLiteral("DiscussContent"), text);
    // With no row chosen selectedRow_ is -1, which yields an empty record, and the text then goes
    // out as a plain comment.
    const QVariantMap answered = PLMutableArr_.value(selectedRow_).toMap();
    if (sendType_ == 1 && !answered.isEmpty()) {
      para.insert(QStringLiteral("DiscussType"), QStringLiteral("2"));
      para.insert(QStringLiteral("b_DiscussCRUID"), Value::text(answered.value(QStringLiteral("DiscussCRUID"))));
      para.insert(QStringLiteral("b_DiscussName"), Value::text(answered.value(QStringLiteral("DiscussCRUName"))));
      // The id of the comment being answered; the reply handler uses it to place the new row.
      para.insert(QStringLiteral("psdsrID"), Value::text(answered.value(QStringLiteral("ID"))));
      para.insert(QStringLiteral("DiscussCRUID"), SessionStore::memberId());
      para.insert(QStringLiteral("DiscussCRUName"), supplydetail::ownName());
      requestSupplyActionsWithPara(para, QStringLiteral("回复成功"));
    } else {
      para.insert(QStringLiteral("DiscussType"), QStringLiteral("1"));
      requestSupplyActionsWithPara(para, QStringLiteral("评论成功"));
    }
  }
  chatView()->PLTF()->clearFocus();
  // Runs for a refused text as well: the next text is a comment on the post unless a comment is
  // chosen again.
  sendType_ = 0;
  chatView()->setPlaceHolder(kReplyOwnerHint);
}

bool SupplyDetailViewController::canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
  // Section 3 lists the comments; rows elsewhere cannot be deleted.
  if (indexPath.section != 3) return false;
  // Ids compared as texts: only one's own comments can be deleted.
  return SupplyViewKit::isOwnId(PLMutableArr_.value(indexPath.row).toMap().value(QStringLiteral("DiscussCRUID")));
}

void SupplyDetailViewController::commitEditingStyle(ui::TableView *tableView, ui::TableViewCell::EditingStyle style,
                                                    const ui::IndexPath &indexPath) {
  // Ownership is asked again, as the list may have changed since the row was offered for deletion.
  if (style != ui::TableViewCell::EditingStyle::Delete || !canEditRowAtIndexPath(tableView, indexPath)) return;
  QVariantMap para = actionPara("4", "0");
  // Replaces the post's id with the comment's. The row itself stays in the list until the host
  // confirms.
  para.insert(QStringLiteral("sdID"), Value::str(PLMutableArr_.value(indexPath.row).toMap().value(QStringLiteral("ID"))));
  requestSupplyActionsWithPara(para, QStringLiteral("删除成功"));
}

// ---- report and contact ----

ActionWindow *SupplyDetailViewController::reportWindow() {
  // Made once and reused; the destructor deletes it.
  if (!reportWindow_) {
    reportWindow_ = ActionWindow::initWithFrame(view()->window()->rect());
    reportWindow_->setDelegate(this);
    reportWindow_->setTitleString(QStringLiteral("请选择举报类型"));
    reportWindow_->setSelectedRow(100);
  }
  return reportWindow_;
}

void SupplyDetailViewController::rightItemPressed() {
  // Reads the member rather than chatView(), so that reporting does not create a bar.
  if (chatView_) chatView_->PLTF()->clearFocus();
  reportWindow()->showWithData(reportArr_);
}

// The report window's callback with the chosen type, not the getter of the same name; it leaves
// selectedRow_ alone.
void SupplyDetailViewController::selectedRow(int row) {
  ReportRequest::sendFromActionWindow(HTTPRequest(), this, row, QStringLiteral("2"),
                                      Value::str(supplyDetailDic_.value(QStringLiteral("ID"))));
}

void SupplyDetailViewController::makePhoneBtnPressedWithPhone(const QString &phone) {
  // The number is another member's text: only a dialable form is opened.
  const QUrl address = PhoneAddress::tel(phone);
  // The question shows the number as the poster wrote it, while the confirmed call opens the
  // address built from it. An invalid address opens nothing. The callback holds only the address,
  // so it does not depend on the page.
  UIAlertControllerShow::showWithMessage(
      QStringLiteral("确定拨打 %1").arg(phone), this,
      [address] {
        if (address.isValid()) AddressOpener::openURL(address);
      },
      [] {});
}

void SupplyDetailViewController::makeMessageBtnPressedWithPhone(const QString &phone) {
  const QUrl address = PhoneAddress::sms(phone);
  UIAlertControllerShow::showWithMessage(
      QStringLiteral("确定发送短信到 %1").arg(phone), this,
      [address] {
        if (address.isValid()) AddressOpener::openURL(address);
      },
      [] {});
}

void SupplyDetailViewController::chatBtnPressedWithCruid(const QString &cruid, const QString &name) {
  if (cruid.isEmpty()) return;
  // Compared here as well, so that no chat page opens on the member's own id, whoever calls this.
  if (cruid == SessionStore::memberId()) {
    showHint(QString::fromUtf8(SupplyDetailFooterView::kSelfChatHint));
    return;
  }
  pages::push(this, pages::Chat{.chatter = cruid, .type = pages::Chat::kMember, .title = name});
}
