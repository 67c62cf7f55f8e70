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
#include "Screen.h"
#include "StatusHud.h"
#include "StatusPostItem.h"
#include "StatusPostPages.h"
#include "StatusPostRequests.h"
#include "UIAlertControllerShow.h"
#include "Value.h"
#include "ViewAnimator.h"
#include "WFPopView.h"
#include "WXViewController.h"
#include "YMButton.h"

namespace {
constexpr double kReportSlideSeconds = 0.5;
}  // namespace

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
                                          if (!error) WXViewDetailControllerKit::postNotification(WXViewDetailControllerKit::kActionChanged);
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
            WXViewDetailControllerKit::postNotification(WXViewDetailControllerKit::kActionChanged);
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
    WXViewDetailControllerKit::postNotification(WXViewDetailControllerKit::kActionChanged);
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
          WXViewDetailControllerKit::postNotification(QStringLiteral("didDeleteState"));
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
