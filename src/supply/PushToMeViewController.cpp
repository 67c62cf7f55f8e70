/*
 * Fetches a paged list of posts and opens a tapped one over a dimmed page, where it can lead to a
 * call, a chat or a report. Replies go through handlePageReply, which alone advances pageIndex_
 * and fills supplyOrDemandArr_; the table's row numbers index that array. Getters build the
 * widgets on first use and raise() stacks them, so the order of those calls decides what covers
 * what. Call and report both keep their post in selectedSupplyOrDemandDic_ until the sheet or the
 * picker answers.
 */
#include "PushToMeViewController.h"

#include <QEvent>
#include <QMouseEvent>

#include "ApiRequestHandle.h"
#include "BackGroundView.h"
#include "PullRefresh.h"
#include "ReportRequest.h"
#include "Screen.h"
#include "SessionStore.h"
#include "SupplyAndNeedPaoPaoView.h"
#include "SupplyListActions.h"
#include "Value.h"
#include "ViewAnimator.h"

namespace {
constexpr double kPushReportSlideSeconds = 0.5;
}  // namespace

const QString PushToMeViewController::kPath = QStringLiteral("/API/GetDataByTUIJian");

PushToMeViewController::PushToMeViewController(QObject *parent) : BaseRootViewController(parent) {
  setHidesBottomBarWhenPushed(true);
}

void PushToMeViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeBottom);
  setTitle(QStringLiteral("系统推送"));
  pageIndex_ = 1;
  bodyArray_ = ReportRequest::reasons();
  // Each over the one before.
  supplyAndDemandTable()->raise();
  backgroundView()->raise();
  bgView()->raise();
  reportTable()->raise();
  // It can be shown from the start because its first frame lies below the screen's bottom edge;
  // JBButtonPressed slides it in.
  reportTable()->show();
  requestSupplyOrDemandDataIsLoadMore(false);
}

SupplyAndDemandTable *PushToMeViewController::supplyAndDemandTable() {
  if (!supplyAndDemandTable_) {
    const double W = ui::Screen::width(), H = ui::Screen::height();
    // On a screen 568 high the table gets 568 - 49 - 44 - 20 = 455.
    supplyAndDemandTable_ = SupplyAndDemandTable::initWithFrame(QRectF(0, 0, W, H - 49 - 44 - 20).toRect(),
                                                                ui::TableView::Style::Plain, view());
    supplyAndDemandTable_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    supplyAndDemandTable_->setSupplyAndDemandDelegate(this);
    supplyAndDemandTable_->hide();
  }
  return supplyAndDemandTable_;
}

QWidget *PushToMeViewController::bgView() {
  if (!bgView_) {
    auto *dim = new QWidget(view());
    dim->setObjectName(QStringLiteral("bgView"));
    dim->setGeometry(QRect(QPoint(0, 0), ui::Screen::size().toSize()));
    dim->setAutoFillBackground(true);
    QPalette pal = dim->palette();
    // The alpha is int(0.8 * 255) = 204, so the page still shows faintly through the grey.
    pal.setColor(QPalette::Window, QColor(128, 128, 128, int(0.8 * 255)));
    dim->setPalette(pal);
    // A plain QWidget has no tap signal, so its mouse events are caught in eventFilter.
    dim->installEventFilter(this);
    dim->hide();
    bgView_ = dim;
  }
  return bgView_;
}

QRect PushToMeViewController::reportTableHiddenFrame() const {
  const double h = ReportTableView::naturalHeight(int(ReportRequest::reasons().size()), ui::Screen::width());
  // The top edge sits exactly at the screen's height. Position across, width and height match the
  // shown frame, so the animation only moves the table up and down.
  return QRectF(10, ui::Screen::height(), ui::Screen::width() - 20, h).toRect();
}

QRect PushToMeViewController::reportTableShownFrame() const {
  const double h = ReportTableView::naturalHeight(int(ReportRequest::reasons().size()), ui::Screen::width());
  // With a screen 568 high and a table 200 high, the top lands at 568 - 200 - 64 - 49 = 255.
  return QRectF(10, ui::Screen::height() - h - 64 - 49, ui::Screen::width() - 20, h).toRect();
}

ReportTableView *PushToMeViewController::reportTable() {
  if (!reportTable_) {
    reportTable_ = ReportTableView::initWithFrame(reportTableHiddenFrame(), ui::TableView::Style::Plain, view());
    reportTable_->setScrollEnabled(false);
    reportTable_->setTitleString(QStringLiteral("选择举报类型"));
    reportTable_->setBodyArray(ReportRequest::reasons());
    reportTable_->setReportDelegate(this);
  }
  return reportTable_;
}

BackGroundView *PushToMeViewController::backgroundView() {
  if (!backgroundView_) {
    backgroundView_ = BackGroundView::initWithFrame(QRect(QPoint(0, 0), ui::Screen::size().toSize()), view());
    backgroundView_->hide();
  }
  return backgroundView_;
}

// ---- paging ----

void PushToMeViewController::requestSupplyOrDemandDataIsLoadMore(bool loadMore) {
  const QVariantMap params{{QStringLiteral("cruid"), SessionStore::memberId()},
                           {QStringLiteral("PageIndex"), QString::number(pageIndex_)}};
  // The reply may come after the controller is gone; the weak pointer then turns null and the
  // reply is dropped.
  QPointer<PushToMeViewController> self(this);
  HTTPRequest()->requestWithURL(kPath, params, ApiRequestHandle::POST, QString(), QString(), QString(),
                                [self, loadMore](const QVariant &reply, bool) {
                                  if (self) self->handlePageReply(reply, loadMore);
                                });
}

void PushToMeViewController::handlePageReply(const QVariant &reply, bool loadMore) {
  SupplyAndDemandTable *table = supplyAndDemandTable();
  // Both refresh controls are ended before the reply is checked, so a failed request doesn't leave
  // one spinning.
  PullRefresh::endPullDown(table);
  PullRefresh::endPullUp(table);
  const QVariantMap map = reply.toMap();
  const QVariant data = map.value(QStringLiteral("Data"));
  // Only a list of posts counts; anything else leaves the page as it is.
  if (!Value::isMap(reply) || Value::longLongValue(map.value(QStringLiteral("Result"))) != 1 ||
      data.typeId() != QMetaType::QVariantList)
    return;
  QVariantList posts;
  for (const QVariant &v : data.toList())
    if (Value::isMap(v)) posts.append(v);
  // The old posts go only once a good reply is in, so a failed refresh keeps the list on screen.
  if (!loadMore) supplyOrDemandArr_.clear();
  // pageIndex_ is the page to ask for next. After page 1 brings posts it is 2 and the next load
  // sends "2"; an empty or failed reply leaves it at 2, so the same page is asked for again.
  if (!posts.isEmpty()) ++pageIndex_;
  else if (loadMore) showHint(QStringLiteral("到底了"));
  supplyOrDemandArr_.append(posts);
  // The array must be handed over before reloadData, since the table builds its cells from its own
  // copy.
  table->setSourcesArray(supplyOrDemandArr_);
  table->reloadData();
  table->setVisible(!supplyOrDemandArr_.isEmpty());
}

void PushToMeViewController::refreshData() {
  pageIndex_ = 1;
  requestSupplyOrDemandDataIsLoadMore(false);
}

void PushToMeViewController::loadMoreData() { requestSupplyOrDemandDataIsLoadMore(true); }

// ---- the post view ----

void PushToMeViewController::supplyOrDemandCellPressedWithRow(int row) {
  if (row < 0 || row >= supplyOrDemandArr_.size()) return;
  // This must come before bgView is shown, because closing also hides bgView. It also keeps a
  // single post view open at a time.
  closePostView();
  bgView()->show();
  bgView()->raise();
  auto *post = new SupplyAndNeedPaoPaoView(supplyOrDemandArr_.at(row).toMap(), view());
  post->setDelegate(this);
  const QSize size = post->size();
  // In a view 455 high the centre is at 227 - 114 = 113, so a post view 200 high starts at 13.
  const QPoint centre(view()->width() / 2, view()->height() / 2 - kPostViewLift);
  post->move(centre.x() - size.width() / 2, centre.y() - size.height() / 2);
  post->show();
  post->raise();
  popView1_ = post;
}

void PushToMeViewController::closePostView() {
  // deleteLater frees the view once control is back in the event loop. The pointer is cleared at
  // once, so closing again does nothing.
  if (popView1_) popView1_->deleteLater();
  popView1_ = nullptr;
  // Reads the field and not the getter, so closing never builds the dimmed page just to hide it.
  if (bgView_) bgView_->hide();
}

bool PushToMeViewController::eventFilter(QObject *watched, QEvent *event) {
  if (watched == bgView_) {
    // A tap or a pan on the dimmed page closes the post view.
    const bool pan = event->type() == QEvent::MouseMove &&
                     (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton);
    if (event->type() == QEvent::MouseButtonRelease || pan) {
      closePostView();
      return true;
    }
    // The press is consumed without closing anything; the release or a drag that follows does
    // that.
    if (event->type() == QEvent::MouseButtonPress) return true;
  }
  return BaseRootViewController::eventFilter(watched, event);
}

// ---- chat and call ----

void PushToMeViewController::iconButtonPressedWithRow(int row) {
  if (row < 0 || row >= supplyOrDemandArr_.size()) return;
  imgButtonPressedWithData(supplyOrDemandArr_.at(row).toMap());
}

void PushToMeViewController::imgButtonPressedWithData(const QVariantMap &post) {
  // Both the icon in a row and the button in the post view end up here, so neither opens a chat
  // with oneself.
  if (SupplyListActions::isOwnPost(post)) return;
  SupplyListActions::openChat(this, post, post);
}

void PushToMeViewController::didClickCallButtonWithData(const QVariantMap &post) {
  // The sheet answers later with a button index only, so the post to dial has to be kept here.
  selectedSupplyOrDemandDic_ = post;
  QPointer<PushToMeViewController> self(this);
  SupplyListActions::showCallSheet(this, post, [self](int index) {
    if (self) self->actionSheetClickedButtonAtIndex(index);
  });
}

void PushToMeViewController::actionSheetClickedButtonAtIndex(int index) {
  if (index == 0) SupplyListActions::dial(selectedSupplyOrDemandDic_);
}

// ---- report ----

void PushToMeViewController::JBButtonPressed(const QVariantMap &post) {
  // The picker reports just a row, so okButtonPressedWithSelectedRow takes the post's ID from
  // here. The call sheet uses the same field, and the latest of the two wins.
  selectedSupplyOrDemandDic_ = post;
  backgroundView()->show();
  // The post view stays open; the background is raised over it and the table then over the
  // background.
  backgroundView()->raise();
  reportTable()->raise();
  ui::ViewAnimator::animateFrame(reportTable(), reportTableShownFrame(), kPushReportSlideSeconds);
}

void PushToMeViewController::closeReportPicker() {
  ui::ViewAnimator::animateFrame(reportTable(), reportTableHiddenFrame(), kPushReportSlideSeconds);
  // The background goes at once, while the table is still sliding out.
  backgroundView()->hide();
}

void PushToMeViewController::cancelBtnPressed() { closeReportPicker(); }

void PushToMeViewController::okButtonPressedWithSelectedRow(int row) {
  // Closing leaves selectedSupplyOrDemandDic_ untouched, so the ID is still there for the request
  // below.
  closeReportPicker();
  ReportRequest::sendFromReportTable(HTTPRequest(), row, QStringLiteral("2"),
                                     Value::str(selectedSupplyOrDemandDic_.value(QStringLiteral("ID"))));
}
