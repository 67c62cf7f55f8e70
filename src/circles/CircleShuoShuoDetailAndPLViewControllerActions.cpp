// The circle post page actions: liking and pinning the post, the seen-post cache, member pages and reporting.
#include "CircleShuoShuoDetailAndPLViewController.h"

#include "ApiRequestHandle.h"
#include "NavigationController.h"
#include "PageOpener.h"
#include "ReportRequest.h"
#include "SeenPostCache.h"
#include "Value.h"
#include "ViewAnimator.h"

namespace {
const QString kLikePath = QStringLiteral("/API/AddSincerityRingZan");
const QString kUnlikePath = QStringLiteral("/API/DeleteSincerityRingZan");
const QString kPinPath = QStringLiteral("/API/SettingsMyCircleTop");
}  // namespace

// ---- likes and pinning ----

void CircleShuoShuoDetailAndPLViewController::giveYesOrCancelYesBtnPressed() { requestGiveYesOrCancelYes(!isYesOrNo_); }

// The wanted state picks the path, the parameter names and the hint: the like call names the post
// srID, the unlike call id. The heart itself changes only once the host has accepted.
void CircleShuoShuoDetailAndPLViewController::requestGiveYesOrCancelYes(bool like) {
  // A second tap while one is out would flip the state twice.
  if (likeInFlight_) return;
  // Cleared first thing in the answer, before the result is looked at, so a refused like can be
  // tapped again.
  likeInFlight_ = true;
  // Read from the loaded record, not from shuoShuoId_, so it depends on handleLoad having filled
  // sourceDataDic_.
  const QString postId = Value::text(sourceDataDic_.value(QStringLiteral("ID")));
  const QVariantMap para = like ? QVariantMap{{QStringLiteral("srID"), postId},
                                              {QStringLiteral("sState"), QStringLiteral("1")},
                                              {QStringLiteral("CRUID"), ownId()},
                                              {QStringLiteral("CRUName"), ownName()}}
                                : QVariantMap{{QStringLiteral("id"), postId}, {QStringLiteral("cruid"), ownId()}};
  // The answer may come after the page was popped; the guarded pointer is null then and the lambda
  // leaves without touching the page.
  QPointer<CircleShuoShuoDetailAndPLViewController> self(this);
  HTTPRequest()->requestWithURL(like ? kLikePath : kUnlikePath, para, ApiRequestHandle::POST, QString(), QString(),
                                QString(), [self, like](const QVariant &reply, bool) {
                                  if (!self) return;
                                  self->likeInFlight_ = false;
                                  if (Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) != 1) return;
                                  // The button asked for the opposite of the current state, so the
                                  // flip lands on it: from false a tap sends like = true, and the
                                  // flip gives true.
                                  self->isYesOrNo_ = !self->isYesOrNo_;
                                  self->showHint(like ? QStringLiteral("点赞成功") : QStringLiteral("取消赞成功"));
                                  self->reloadTable();
                                  // Has to follow the flip, since the seen-post cache is given the
                                  // new state itself and not a change to apply.
                                  self->changeBaseDataforDZWithFlag(self->isYesOrNo_);
                                });
}

void CircleShuoShuoDetailAndPLViewController::topPostBtnPressed() { requestTopPostCircleShuoShuo(); }

// Pinning and unpinning send the same path and the same two ids; nothing in the request tells
// which is meant. Only the success text and the local flag differ.
void CircleShuoShuoDetailAndPLViewController::requestTopPostCircleShuoShuo() {
  const QVariantMap para{{QStringLiteral("mcid"), circleId_},
                         {QStringLiteral("srID"), Value::text(sourceDataDic_.value(QStringLiteral("ID")))}};
  // Chosen before sending, while isAlreadyTopPost_ still holds the old state: true now means this
  // tap takes the pin off.
  const QString done = isAlreadyTopPost_ ? QStringLiteral("取消置顶成功") : QStringLiteral("置顶成功");
  QPointer<CircleShuoShuoDetailAndPLViewController> self(this);
  HTTPRequest()->requestWithURL(kPinPath, para, ApiRequestHandle::POST, QString(), QString(), done,
                                [self](const QVariant &reply, bool) {
                                  if (!self) return;
                                  if (Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) != 1) return;
                                  self->isAlreadyTopPost_ = !self->isAlreadyTopPost_;
                                  // Row 0 of section 0 is the header cell, the one that is given
                                  // isAlreadyTopPost_, so the rest of the table need not be
                                  // redrawn.
                                  if (self->shuoShuoTable_)
                                    self->shuoShuoTable_->reloadRowsAtIndexPaths({ui::IndexPath{0, 0}});
                                });
}

// ---- seen-post cache ----

void CircleShuoShuoDetailAndPLViewController::changeBaseDataforDZWithFlag(bool liked) {
  SeenPostCache::foldOwnLike(Value::text(sourceDataDic_.value(QStringLiteral("ID"))), liked);
}

// Called once the host has accepted a comment or reply; a refused one must not reach the cache.
void CircleShuoShuoDetailAndPLViewController::changeBaseDataWithIDforPL() {
  SeenPostCache::foldOwnComment(Value::text(sourceDataDic_.value(QStringLiteral("ID"))));
}

// ---- member pages ----

void CircleShuoShuoDetailAndPLViewController::FBZIconBtnPressed() {
  pages::push(this, pages::MemberDetail{.cruid = Value::str(sourceDataDic_.value(QStringLiteral("fbz_ID")))});
}

void CircleShuoShuoDetailAndPLViewController::PLIconBtnPressedWithCruid(const QString &cruid) {
  pages::push(this, pages::MemberDetail{.cruid = cruid});
}

// ---- report ----

void CircleShuoShuoDetailAndPLViewController::barButtonItemPressed() { report_.show(); }

void CircleShuoShuoDetailAndPLViewController::hideReportTable() { report_.hide(); }

void CircleShuoShuoDetailAndPLViewController::cancelBtnPressed() { hideReportTable(); }

// The report table closes before the request goes out, so it is gone whatever the host answers.
void CircleShuoShuoDetailAndPLViewController::okButtonPressedWithSelectedRow(int row) {
  hideReportTable();
  requestReportCommitWithType(row);
}

void CircleShuoShuoDetailAndPLViewController::requestReportCommitWithType(int row) {
  ReportRequest::sendFromReportTable(HTTPRequest(), row, QStringLiteral("2"),
                                     Value::text(sourceDataDic_.value(QStringLiteral("ID"))));
}
