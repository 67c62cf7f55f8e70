#include "PushToMeViewController.h"

#include <QEvent>
#include <QMouseEvent>

#include "ApiRequestHandle.h"
#include "BackGroundView.h"
#include "PullRefresh.h"
#include "ReportRequest.h"
#include "SessionStore.h"
#include "SupplyAndNeedPaoPaoView.h"
#include "SupplyListActions.h"
#include "Value.h"

namespace {
// The designed frames keep the height of a tab bar free at the page's bottom.
constexpr int kPushTabBarHeight = 49;
}  // namespace

const QString PushToMeViewController::kPath = QStringLiteral("/API/GetDataByTUIJian");

PushToMeViewController::PushToMeViewController(QObject *parent)
    : BaseRootViewController(parent), report_(this, this) {
  setHidesBottomBarWhenPushed(true);
  report_.setReasons(ReportRequest::reasons());
  report_.setBottomInset(kPushTabBarHeight);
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
  requestSupplyOrDemandDataIsLoadMore(false);
}

void PushToMeViewController::viewDidLayoutSubviews() {
  if (!supplyAndDemandTable_) return;
  // The list ends a tab bar's height above the page's bottom; the dimming
  // covers the page; the post view stays where it was put, over the middle.
  const QSize page = view()->size();
  supplyAndDemandTable_->setGeometry(0, 0, page.width(), page.height() - kPushTabBarHeight);
  if (bgView_) bgView_->setGeometry(view()->rect());
  if (popView1_) placePostView();
  report_.layout();
}

void PushToMeViewController::placePostView() {
  const QSize size = popView1_->size();
  const QPoint centre(view()->width() / 2, view()->height() / 2 - kPostViewLift);
  popView1_->move(centre.x() - size.width() / 2, centre.y() - size.height() / 2);
}

SupplyAndDemandTable *PushToMeViewController::supplyAndDemandTable() {
  if (!supplyAndDemandTable_) {
    supplyAndDemandTable_ = SupplyAndDemandTable::initWithFrame(QRect(), ui::TableView::Style::Plain, view());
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
    dim->setGeometry(view()->rect());
    dim->setAutoFillBackground(true);
    QPalette pal = dim->palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128, int(0.8 * 255)));
    dim->setPalette(pal);
    dim->installEventFilter(this);
    dim->hide();
    bgView_ = dim;
  }
  return bgView_;
}

QRect PushToMeViewController::reportTableHiddenFrame() const { return report_.restFrame(); }

QRect PushToMeViewController::reportTableShownFrame() const { return report_.shownFrame(); }

ReportTableView *PushToMeViewController::reportTable() { return report_.table(); }

BackGroundView *PushToMeViewController::backgroundView() { return report_.background(); }

// ---- paging ----

void PushToMeViewController::requestSupplyOrDemandDataIsLoadMore(bool loadMore) {
  const QVariantMap params{{QStringLiteral("cruid"), SessionStore::memberId()},
                           {QStringLiteral("PageIndex"), QString::number(pageIndex_)}};
  QPointer<PushToMeViewController> self(this);
  HTTPRequest()->requestWithURL(kPath, params, ApiRequestHandle::POST, QString(), QString(), QString(),
                                [self, loadMore](const QVariant &reply, bool) {
                                  if (self) self->handlePageReply(reply, loadMore);
                                });
}

void PushToMeViewController::handlePageReply(const QVariant &reply, bool loadMore) {
  SupplyAndDemandTable *table = supplyAndDemandTable();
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
  if (!loadMore) supplyOrDemandArr_.clear();
  if (!posts.isEmpty()) ++pageIndex_;
  else if (loadMore) showHint(QStringLiteral("到底了"));
  supplyOrDemandArr_.append(posts);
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
  closePostView();
  bgView()->show();
  bgView()->raise();
  auto *post = new SupplyAndNeedPaoPaoView(supplyOrDemandArr_.at(row).toMap(), view());
  post->setDelegate(this);
  popView1_ = post;
  placePostView();
  post->show();
  post->raise();
}

void PushToMeViewController::closePostView() {
  if (popView1_) popView1_->deleteLater();
  popView1_ = nullptr;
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
  if (SupplyListActions::isOwnPost(post)) return;
  SupplyListActions::openChat(this, post, post);
}

void PushToMeViewController::didClickCallButtonWithData(const QVariantMap &post) {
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
  selectedSupplyOrDemandDic_ = post;
  report_.show();
}

void PushToMeViewController::closeReportPicker() { report_.hide(); }

void PushToMeViewController::cancelBtnPressed() { closeReportPicker(); }

void PushToMeViewController::okButtonPressedWithSelectedRow(int row) {
  closeReportPicker();
  ReportRequest::sendFromReportTable(HTTPRequest(), row, QStringLiteral("2"),
                                     Value::str(selectedSupplyOrDemandDic_.value(QStringLiteral("ID"))));
}
