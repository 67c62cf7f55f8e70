/*
 * Builds the page's views and runs its query, feeding one list of posts to both the map's pins and
 * the table. The filters, the search field and the location fix write their values into para_,
 * restart at page 1 and send the request. The reply handler replaces or extends
 * supplyOrDemandArr_, then brings the table and the pins into step with it. Map, locator, search
 * bar, filter bar and table report back through the delegate interfaces this class implements.
 * Views are made lazily by their accessors, so setUpState has to fill the titles before
 * addSubviews first asks for the filter bar.
 */
#include "SupplysAndDemandsViewController.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <limits>

#include "ApiRequestHandle.h"
#include "BackGroundView.h"
#include "BarButtonItem.h"
#include "CheckWayCell.h"
#include "GeoLocator.h"
#include "GeoMapView.h"
#include "ImageNamed.h"
#include "LocationManager.h"
#include "LoginManager.h"
#include "MapCalloutView.h"
#include "MYPointAnnotation.h"
#include "NavigationItem.h"
#include "ProfileCompletionGate.h"
#include "PullRefresh.h"
#include "ReportRequest.h"
#include "Screen.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "SupplyDemandPost.h"
#include "SupplyPinView.h"
#include "UIAlertViewShow.h"
#include "Value.h"
#include "ViewAnimator.h"

namespace {
const QString kSectionCellId = QStringLiteral("SectionCell");
// The tab bar over the page's bottom, which the shown report table stays above.
constexpr int kHomeTabBarHeight = 49;
}  // namespace

const QString SupplysAndDemandsViewController::kServicesOff = QStringLiteral("定位服务未打开");
const QString SupplysAndDemandsViewController::kNoMore = QStringLiteral("到底了");
const QString SupplysAndDemandsViewController::kNoData = QStringLiteral("暂无数据");
const QString SupplysAndDemandsViewController::kCallSheetTitle = QStringLiteral("温馨提示");

// The page extends beneath the tab bar at its bottom edge, so the report picker is given that
// bar's height as an inset to keep it in view.
SupplysAndDemandsViewController::SupplysAndDemandsViewController(QObject *parent)
    : BaseRootViewController(parent), report_(this, this) {
  setEdgesForExtendedLayout(EdgeBottom);
  report_.setBottomInset(kHomeTabBarHeight);
}

// The locator is a child of this object, so it is still alive here and is destroyed later by the
// QObject base. The map and the two windows sit behind QPointers, so one that has already been
// destroyed reads as null and is passed over, and deleting null does nothing.
SupplysAndDemandsViewController::~SupplysAndDemandsViewController() {
  // The SDK objects must not call a page that is going away.
  if (locationService_) locationService_->setListener(nullptr);
  if (mapView_) mapView_->setListener(nullptr);
  // The windows live beside the page's view, not in it.
  delete rightNavWindow_.data();
  delete showPushWindow_.data();
}

// ---- loading ----

void SupplysAndDemandsViewController::viewDidLoad() {
  // The order matters. The map is created first so that the views made later can lie over it, and
  // setUpState must precede addSubviews because the filter bar copies its titles from
  // sectionTitleArr_ when it is made. The event filter on the page's view feeds eventFilter below.
  BaseRootViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeBottom);
  setUpMap();
  setUpNavigation();
  setUpState();
  addSubviews();
  view()->installEventFilter(this);
}

// With location services off this returns before making the map or the locator, and both pointers
// stay null, which is why the rest of the class tests them before use. No fix then arrives to
// start the first request; a filter choice, a search or a pull to refresh can still send one.
void SupplysAndDemandsViewController::setUpMap() {
  // Two parallel lists in ascending order of distance: entry i of zomeLevels_ is the zoom for
  // distances above entry i of zomeLevelScales_. setMapZomeLevel lets the last match win, so
  // inserting a value out of order would give wrong zooms.
  zomeLevelScales_ = {"200", "500", "750", "1000", "1500", "2000", "2750", "3500", "4250", "5000"};
  zomeLevels_ = {"16", "15", "14.5", "14", "13.5", "13", "12.75", "12.5", "12.25", "12"};
  if (!LocationManager::locationServicesEnabled()) {
    UIAlertViewShow::showAlertWithMessage(kServicesOff);
    return;
  }
  // The busy text stays up until onMapLoaded takes it down.
  ui::StatusHud::showBusyText(QStringLiteral("地图加载中..."));
  mapView_ = new GeoMapView(view());
  mapView_->setTiltEnabled(false);
  mapView_->setRotationEnabled(false);
  mapView_->installEventFilter(this);
  mapView_->show();
  locationService_ = new GeoLocator(this);
  locationService_->setListener(this);
  locationService_->startUpdates();
}

void SupplysAndDemandsViewController::setUpNavigation() {
  navigationItem()->setTitleView(searchView());
  // The button's callback may outlive the page, so it holds a QPointer and does nothing once the
  // page is gone.
  QPointer<SupplysAndDemandsViewController> self(this);
  navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(
      QIcon(QPixmap::fromImage(ui::Image::named(QStringLiteral("sanheng")))), ui::BarButtonItem::Style::Plain, [self] {
        if (self) self->rightButtonItemPressed();
      }));
}

// The lists here are indexed by filter (0 time, 1 type, 2 distance, 3 map or list) and must keep
// the same order and lengths as one another. requestParaArr_ has no fourth row because the map or
// list choice is sent under "type" by didSelectRowAtIndexPath.
void SupplysAndDemandsViewController::setUpState() {
  sectionArray_ = {{"10分钟", "30分钟", "1小时", "1天内", "不限时间"},
                   {"只看供应", "只看需求", "查看全部"},
                   {"附近500m", "附近1km", "附近3km", "不限距离"},
                   {"地图", "列表"}};
  requestParaArr_ = {{"1", "2", "3", "4", "5"}, {"1", "2", "3"}, {"500", "1000", "3000", "5000000"}};
  // The highlighted row of each filter, which must agree with the titles on the next line: row 4
  // of the first filter is "不限时间", row 2 of the second "查看全部", row 3 of the third "不限距离" and row 0
  // of the last "地图".
  highLightArr_ = {4, 2, 3, 0};
  sectionTitleArr_ = {"不限时间", "查看全部", "不限距离", "地图"};
  selectedSection_ = kNoSection;
  showMapOrTable_ = 0;
  pageIndex_ = 1;
  rightNavArr_ = {"发布供需", "我的供给", "我的需求", "系统推送", "我的收藏"};
  imgArr_ = {"rightNav0", "rightNav1", "rightNav2", "push", "shoucang"};
  bodyArray_ = {"欺诈骗钱", "色情暴力", "广告骚扰", "其他"};
  report_.setReasons(bodyArray_);
  // This replaces the whole query, so values set earlier would be lost. The member id is read once
  // here, as the page loads.
  para_ = SupplyDemandQuery::homeQuery(SessionStore::memberId());
  para_.insert(QStringLiteral("pageIndex"), QString::number(pageIndex_));
}

void SupplysAndDemandsViewController::addSubviews() {
  // The report table and its dimming view rest hidden until a report starts.
  for (QWidget *w : {static_cast<QWidget *>(supplyAndDemandTable()), static_cast<QWidget *>(checkWayTable()),
                     static_cast<QWidget *>(sectionView()), static_cast<QWidget *>(reportTable()),
                     static_cast<QWidget *>(backgroundView())})
    w->raise();
  sectionView()->show();
}

void SupplysAndDemandsViewController::viewDidLayoutSubviews() {
  // The bar centres its title view but leaves its width to the page.
  if (searchView_) searchView_->resize(searchWidth(), searchView_->height());
  // Layout can run before addSubviews has made the filter bar, and there is nothing to place until
  // then.
  if (!sectionView_) return;
  // Everything from the page's own size. The page starts under the 64-point
  // navigation bar, so the map's designed height (screen height less 64) is
  // the page's height.
  const double W = view()->width(), pageH = view()->height(), u = ui::Screen::scaledFor(W);
  sectionView_->setGeometry(QRectF(0, 0, W, 30 * u).toRect());
  // QRect's bottom() is y + height - 1, so one is added to get the first row of pixels below the
  // bar.
  const double top = sectionView_->geometry().bottom() + 1;
  if (mapView_) {
    // The pins' labels are sized for the map's width; the map then places them anew.
    for (const auto &pin : mapAnnotations_)
      if (auto *v = qobject_cast<SupplyPinView *>(mapView_->viewForMarker(pin.get()))) v->setMapWidth(W);
    // The map keeps the page's full height but starts below the bar, so its lowest 30 * u run past
    // the page's bottom edge.
    mapView_->setGeometry(QRectF(0, 30 * u, W, pageH).toRect());
  }
  supplyAndDemandTable()->setGeometry(QRectF(0, top, W, pageH - top).toRect());
  // An open option list has to follow a change of page size; a hidden one is placed when it is
  // next opened.
  if (checkWayTable_ && checkWayTable_->isVisible()) placeOptionList();
  report_.layout();
}

// Each of the four filters owns a quarter of the width, so on a page 400 wide the distance filter
// (section 2) gets its list at x = 200, 100 wide. The height is the row count times the row
// height, which must stay the same formula as in heightForRowAtIndexPath: with u = 1, four rows
// take 4 * 34 = 136. The initial kNoSection is out of range and returns early.
void SupplysAndDemandsViewController::placeOptionList() {
  if (selectedSection_ < 0 || selectedSection_ >= sectionArray_.size()) return;
  const double W = view()->width(), u = ui::Screen::scaledFor(W);
  const double rows = sectionArray_.at(selectedSection_).size();
  checkWayTable()->setGeometry(
      QRectF(selectedSection_ * W / 4, sectionView()->geometry().bottom() + 1, W / 4, rows * (14 * u + 20)).toRect());
  // Its rows size their text for the page.
  checkWayTable()->reloadData();
}

// ---- views ----

GeoMapView *SupplysAndDemandsViewController::mapView() const { return mapView_; }

SearchView *SupplysAndDemandsViewController::searchView() {
  if (!searchView_) {
    searchView_ = SearchView::initWithFrame(QRect(0, 8, searchWidth(), 28), QStringLiteral("搜索点什么吧"));
    searchView_->setDelegate(this);
  }
  return searchView_;
}

SectionView *SupplysAndDemandsViewController::sectionView() {
  if (!sectionView_) {
    sectionView_ = SectionView::initWithFrame(QRect(), view());
    sectionView_->setTitleArray(sectionTitleArr_);
    sectionView_->setDelegate(this);
  }
  return sectionView_;
}

ui::TableView *SupplysAndDemandsViewController::checkWayTable() {
  if (!checkWayTable_) {
    checkWayTable_ = new ui::TableView(ui::TableView::Style::Plain, view());
    checkWayTable_->setDataSource(this);
    checkWayTable_->setDelegate(this);
    checkWayTable_->setStyleSheet(QStringLiteral("QAbstractScrollArea { border: 1px solid rgb(222,222,222); }"));
    checkWayTable_->hide();
  }
  return checkWayTable_;
}

SupplyAndDemandTable *SupplysAndDemandsViewController::supplyAndDemandTable() {
  if (!supplyAndDemandTable_) {
    supplyAndDemandTable_ = SupplyAndDemandTable::initWithFrame(QRect(), ui::TableView::Style::Plain, view());
    supplyAndDemandTable_->setObjectName(QStringLiteral("supplyAndDemandTable"));
    supplyAndDemandTable_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    supplyAndDemandTable_->setSupplyAndDemandDelegate(this);
    supplyAndDemandTable_->hide();
  }
  return supplyAndDemandTable_;
}

// Made on first use and sized from the top-level window that holds the page, so the page's view
// should already be in its window when this is first called. The destructor deletes it.
RightNavWindow *SupplysAndDemandsViewController::rightNavWindow() {
  if (!rightNavWindow_) {
    rightNavWindow_ =
        RightNavWindow::initWithFrame(view()->window()->rect(), imgArr_, rightNavArr_, QList<ui::ViewController *>());
    rightNavWindow_->setDelegate(this);
  }
  return rightNavWindow_;
}

ShowPushWindow *SupplysAndDemandsViewController::showPushWindow() {
  if (!showPushWindow_) {
    showPushWindow_ = ShowPushWindow::initWithFrame(view()->window()->rect());
    showPushWindow_->setDelegate(this);
  }
  return showPushWindow_;
}

QRect SupplysAndDemandsViewController::reportTableHiddenFrame() const { return report_.restFrame(); }

QRect SupplysAndDemandsViewController::reportTableShownFrame() const { return report_.shownFrame(); }

ReportTableView *SupplysAndDemandsViewController::reportTable() { return report_.table(); }

BackGroundView *SupplysAndDemandsViewController::backgroundView() { return report_.background(); }

// ---- appearing ----

void SupplysAndDemandsViewController::viewWillAppear(bool animated) {
  // Text typed but never submitted is replaced here, because doneButtonPressedWithValue is what
  // writes the keyword into para_.
  BaseRootViewController::viewWillAppear(animated);
  // The field shows the keyword the list is filtered by.
  searchView()->searchValue()->setText(para_.value(QStringLiteral("keyword")).toString());
  if (mapView_) {
    mapView_->onScreenAppear();
    mapView_->setListener(this);
  }
  // onLocationUpdated stops the locator after a fix, so it is started again here. The new fix
  // recentres the map and reloads the list from page 1, which means returning to the page also
  // drops the further pages loaded before.
  if (locationService_) locationService_->startUpdates();
}

// The map's callbacks are cut off while the page is hidden and restored in viewWillAppear, so the
// two methods have to stay a pair.
void SupplysAndDemandsViewController::viewWillDisappear(bool animated) {
  BaseRootViewController::viewWillDisappear(animated);
  if (mapView_) {
    mapView_->onScreenDisappear();
    mapView_->setListener(nullptr);
  }
}

// ---- the first fix ----

void SupplysAndDemandsViewController::onLocationUpdated(GeoLocator *locator, const GeoLocation &location) {
  // An update without a fix leaves the locator running, so a later one can still start the
  // request.
  if (!location.hasFix()) return;
  if (mapView_) mapView_->centerOn(location.coordinate, true);
  // One fix each appearance.
  if (locator) locator->stopUpdates();
  if (mapView_) {
    mapView_->setShowUserLocation(true);
    mapView_->updateUserLocation(location);
  }
  location_ = location;
  // The position must be in the query before the reload below sends it.
  para_.insert(QStringLiteral("po"),
               SupplyDemandQuery::positionText(location.coordinate.longitude, location.coordinate.latitude));
  reloadFromFirstPage();
}

void SupplysAndDemandsViewController::onMapLoaded(GeoMapView *) { ui::StatusHud::hideStatus(); }

MapMarkerView *SupplysAndDemandsViewController::viewForMarker(GeoMapView *map, MapPointMarker *marker) {
  return SupplyPinView::viewForMarker(marker, this, map ? map->width() : view()->width());
}

void SupplysAndDemandsViewController::onMarkerSelected(GeoMapView *map, MapMarkerView *view) {
  if (!LoginManager::sharedManager()->isOver()) {
    // The pin's callout is empty; the gate shows here, the stack stays.
    // The pin does not stay selected, so a second tap meets the gate again.
    ProfileCompletionGate::check(this);
    // The marker view gives a plain pointer, while deselectMarker is passed the shared pointer, so
    // the owning entry is looked up in mapAnnotations_.
    if (map && view && view->marker())
      for (const auto &pin : mapAnnotations_)
        if (pin.get() == view->marker()) map->deselectMarker(pin);
    return;
  }
  if (map && view && view->marker()) map->centerOn(view->marker()->coordinate(), true);
  // Remembered so that the callout can be hidden during a search. The gated path above returns
  // before this, leaving popView2_ as it was.
  popView2_ = view ? view->calloutView() : nullptr;
}

void SupplysAndDemandsViewController::onMarkerDeselected(GeoMapView *, MapMarkerView *) {
  closePopups();
  // The opacity must be restored before popView2_ is cleared, since setSelectedCalloutOpacity does
  // nothing without a callout and would leave this one transparent.
  setSelectedCalloutOpacity(1);
  popView2_ = nullptr;
}

// ---- the list request ----

void SupplysAndDemandsViewController::reloadFromFirstPage() {
  pageIndex_ = 1;
  para_.insert(QStringLiteral("pageIndex"), QStringLiteral("1"));
  requestSupplyOrDemandDataIsLoadMore(false);
}

// Sends para_ as it stands, so callers set the page index first. The flag travels with the
// callback because the handler needs to know whether to append or to replace, and the reply is
// dropped if the page has been destroyed meanwhile.
void SupplysAndDemandsViewController::requestSupplyOrDemandDataIsLoadMore(bool loadMore) {
  QPointer<SupplysAndDemandsViewController> self(this);
  HTTPRequest()->requestWithURL(SupplyDemandQuery::kHomePath, para_, ApiRequestHandle::POST, QString(),
                                SupplyDemandQuery::kLoadingText, QString(),
                                [self, loadMore](const QVariant &reply, bool) {
                                  if (self) self->handleSupplyOrDemandReply(reply, loadMore);
                                });
}

// A reply that is not ok leaves posts, pins and page index untouched, so the next attempt asks for
// the same page again. A good one clears the list first unless it is a further page, then advances
// the page index if it brought posts. An empty page does not advance it.
void SupplysAndDemandsViewController::handleSupplyOrDemandReply(const QVariant &reply, bool loadMore) {
  const SupplyDemandQuery::Reply r = SupplyDemandQuery::readReply(reply);
  if (r.ok) {
    if (loadMore) {
      PullRefresh::endPullUp(supplyAndDemandTable());
    } else {
      PullRefresh::endPullDown(supplyAndDemandTable());
      supplyOrDemandArr_.clear();
      // The zoom follows a fresh result while the map is showing; a further page leaves the
      // member's view of the map alone.
      if (showMapOrTable_ == 0 && r.tag >= 1) setMapZomeLevel(r.tag);
    }
    if (!r.posts.isEmpty()) {
      ++pageIndex_;
      para_.insert(QStringLiteral("pageIndex"), QString::number(pageIndex_));
    } else if (showMapOrTable_ == 1) {
      showHint(loadMore ? kNoMore : kNoData);
    } else {
      showHint(kNoData);
    }
    // Read after the clearing above and before the append below, so it is the index of the first
    // new post. With 20 posts held and 10 arriving it is 20, and rows 20 to 29 are inserted. A
    // first page gives 0, which forces a full reload and a full rebuild of the pins.
    const qsizetype kept = loadMore ? supplyOrDemandArr_.size() : 0;
    SupplyAndDemandTable *table = supplyAndDemandTable();
    // A page appended below the rows the table holds adds its rows alone: the
    // cells on screen stay as they are, so a page costs what it brings however
    // many posts are loaded.
    const bool appendRows = kept > 0 && table->numberOfSections() == 1 && table->numberOfRowsInSection(0) == kept;
    // The table lets go of its copy first: appended while shared, the list
    // would be copied whole, a cost growing with the posts already loaded.
    table->releaseSources();
    supplyOrDemandArr_.append(r.posts);
    // A result with no posts says so in the list, not only in a passing hint.
    table->setEmptyText(kNoData);
    table->setSourcesArray(supplyOrDemandArr_);
    if (!appendRows) {
      // An appended page with no posts takes neither branch, as the rows already shown are still
      // right.
      table->reloadData();
    } else if (supplyOrDemandArr_.size() > kept) {
      QList<ui::IndexPath> added;
      added.reserve(supplyOrDemandArr_.size() - kept);
      for (qsizetype row = kept; row < supplyOrDemandArr_.size(); ++row) added.append(ui::IndexPath{0, int(row)});
      table->insertRowsAtIndexPaths(added);
    }
    addAnnotations(kept);
  }
  // Reached on failure too, so that a refresh indicator does not keep spinning after a reply that
  // was not ok.
  PullRefresh::endPullDown(supplyAndDemandTable());
  PullRefresh::endPullUp(supplyAndDemandTable());
}

// Turns the reply's tag into a zoom level: a quarter of it, capped to fit an int, is compared with
// the ascending scales, and the last scale strictly below it decides. A tag of 4000 gives 1000,
// which is above 200, 500 and 750 but not above 1000, so the zoom is 14.5. Up to a tag of 800 no
// scale is below and the closest zoom, 17, stays.
void SupplysAndDemandsViewController::setMapZomeLevel(qint64 tag) {
  tagLavel_ = int(qMin<qint64>(tag / 4, std::numeric_limits<int>::max()));
  double level = 17;
  for (int i = 0; i < zomeLevelScales_.size() && i < zomeLevels_.size(); ++i)
    if (Value::intValue(zomeLevelScales_.at(i)) < tagLavel_) level = zomeLevels_.at(i).toDouble();
  if (!mapView_) return;
  mapView_->setZoom(level);
  if (location_) mapView_->centerOn(location_->coordinate, true);
}

// Pins are appended when the existing ones stand for exactly the first kept posts; otherwise every
// pin is removed and built again. The pins are recorded in mapAnnotations_ even when there is no
// map to show them.
void SupplysAndDemandsViewController::addAnnotations(qsizetype kept) {
  // Appending a page must not redo the pages before it.
  const bool append = kept > 0 && kept == annotatedPosts_ && kept <= supplyOrDemandArr_.size();
  if (!append) kept = 0;
  if (!append && mapView_) {
    // A list of shared pointers to the derived type does not convert to a list of pointers to the
    // base, so it is copied entry by entry. The markers must be taken off the map before
    // mapAnnotations_ is cleared, since that list is where they are found.
    QList<std::shared_ptr<MapPointMarker>> old;
    old.reserve(mapAnnotations_.size());
    for (const auto &a : mapAnnotations_) old.append(a);
    mapView_->removeMarkers(old);
  }
  if (!append) mapAnnotations_.clear();
  QList<std::shared_ptr<MapPointMarker>> pins;
  for (qsizetype i = kept; i < supplyOrDemandArr_.size(); ++i) {
    const QVariantMap post = supplyOrDemandArr_.at(i).toMap();
    // A post without a position gets no pin.
    if (SupplyDemandPost::isNullOrMissing(post, QStringLiteral("lat")) ||
        SupplyDemandPost::isNullOrMissing(post, QStringLiteral("lng")))
      continue;
    auto pin = std::make_shared<MYPointAnnotation>(GeoCoordinate{
        Value::doubleValue(post.value(QStringLiteral("lat"))), Value::doubleValue(post.value(QStringLiteral("lng")))});
    pin->setInfo(post);
    mapAnnotations_.append(pin);
    pins.append(pin);
  }
  // Counts posts, not pins, because some posts get none. With 20 posts of which 3 lack a position
  // there are 17 pins, yet the next page arrives with kept = 20 and must still be recognised as an
  // append.
  annotatedPosts_ = supplyOrDemandArr_.size();
  // One layout for the whole reply.
  if (mapView_ && !pins.isEmpty()) mapView_->addMarkers(pins);
}

void SupplysAndDemandsViewController::refreshData() { reloadFromFirstPage(); }

// The page index in para_ was already advanced by the last reply that brought posts, so the
// request goes out as it is.
void SupplysAndDemandsViewController::loadMoreData() { requestSupplyOrDemandDataIsLoadMore(true); }

// ---- filters ----

void SupplysAndDemandsViewController::sectionViewSelectedSeg(int section) {
  if (section < 0 || section >= sectionArray_.size()) return;
  searchView()->searchValue()->clearFocus();
  // Must be set before placeOptionList, which takes the column, the height and the rows from it.
  selectedSection_ = section;
  placeOptionList();
  checkWayTable()->show();
  checkWayTable()->raise();
  if (isShowRightTable_) isShowRightTable_ = false;
}

int SupplysAndDemandsViewController::numberOfRowsInSection(ui::TableView *, int) {
  if (selectedSection_ < 0 || selectedSection_ >= sectionArray_.size()) return 0;
  return int(sectionArray_.at(selectedSection_).size());
}

ui::TableViewCell *SupplysAndDemandsViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                          const ui::IndexPath &indexPath) {
  // The cast relies on CheckWayCell being the one type registered under this identifier. A reused
  // cell carries another row's state, so width, text and highlight are set each time.
  auto *cell = static_cast<CheckWayCell *>(tableView->dequeueReusableCellWithIdentifier(kSectionCellId));
  if (!cell) cell = new CheckWayCell(kSectionCellId);
  const QStringList options = sectionArray_.value(selectedSection_);
  cell->setPageWidth(view()->width());
  cell->setCheckWayStr(options.value(indexPath.row));
  cell->setHighLightRow(highLightArr_.value(selectedSection_, -1) == indexPath.row);
  return cell;
}

double SupplysAndDemandsViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) {
  return 14 * ui::Screen::scaledFor(view()->width()) + 20;
}

// Records the choice in the highlight, the bar's title and the query, then reloads. Picking row 1
// of the distance filter sets the title "附近1km" and sends "1000" under both "distance" and "fw".
// The bounds check guards the direct indexing of the parallel lists below.
void SupplysAndDemandsViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
  searchView()->searchValue()->clearFocus();
  const int s = selectedSection_, r = indexPath.row;
  if (s < 0 || s >= sectionArray_.size() || r < 0 || r >= sectionArray_.at(s).size()) return;
  highLightArr_[s] = r;
  sectionTitleArr_[s] = sectionArray_.at(s).at(r);
  sectionView()->setTitleArray(sectionTitleArr_);
  // The map or list filter has no row in requestParaArr_, so its value is empty and the switch
  // ignores it.
  const QString value = s < requestParaArr_.size() ? requestParaArr_.at(s).value(r) : QString();
  switch (s) {
    case 0: para_.insert(QStringLiteral("cTimeType"), value); break;
    case 1: para_.insert(QStringLiteral("tType"), value); break;
    case 2:
      para_.insert(QStringLiteral("distance"), value);
      para_.insert(QStringLiteral("fw"), value);
      break;
    default: break;
  }
  hideOptionList();
  // The table lies over the map, so showing or hiding it is enough to switch views.
  // showMapOrTable_ is set before the reload because the reply handler reads it to choose the hint
  // and to decide on zooming.
  if (s == 3) {
    supplyAndDemandTable()->setVisible(r == 1);
    if (r == 1) supplyAndDemandTable()->raise();
    para_.insert(QStringLiteral("type"), r == 0 ? QStringLiteral("6") : QStringLiteral("5"));
    showMapOrTable_ = r == 0 ? 0 : 1;
  }
  reloadFromFirstPage();
}

// selectedSection_ keeps its value; hiding the list and clearing the bar's selection is what
// closes the filter.
void SupplysAndDemandsViewController::hideOptionList() {
  checkWayTable()->hide();
  sectionView()->setSelectedIndex(SectionView::kNoSelection);
}

// ---- search ----

void SupplysAndDemandsViewController::setSelectedCalloutOpacity(double opacity) {
  if (!popView2_) return;
  auto *effect = qobject_cast<QGraphicsOpacityEffect *>(popView2_->graphicsEffect());
  if (!effect) {
    if (opacity >= 1) return;
    effect = new QGraphicsOpacityEffect(popView2_);
    popView2_->setGraphicsEffect(effect);
  }
  effect->setOpacity(opacity);
}

void SupplysAndDemandsViewController::textFieldBeginEdit() {
  // The selected pin's callout would sit under the keyboard's suggestions.
  setSelectedCalloutOpacity(0);
}

void SupplysAndDemandsViewController::doneButtonPressedWithValue(const QString &text) {
  setSelectedCalloutOpacity(1);
  pageIndex_ = 1;
  para_.insert(QStringLiteral("pageIndex"), QStringLiteral("1"));
  // The keyword stays in para_, so further pages and later filter changes keep searching for it
  // until an empty text is submitted.
  para_.insert(QStringLiteral("keyword"), text.isEmpty() ? QString() : text);
  requestSupplyOrDemandDataIsLoadMore(false);
}

// ---- touches ----

void SupplysAndDemandsViewController::closePopups() {
  if (isShowRightTable_) isShowRightTable_ = false;
  checkWayTable()->hide();
  sectionView()->setSelectedIndex(SectionView::kNoSelection);
  searchView()->searchValue()->clearFocus();
}

void SupplysAndDemandsViewController::viewTapped() { hideOptionList(); }

// The events are observed and passed on to the base class, so the views still receive their
// presses and releases. A release on the page closes the popups at any time, while one on the map
// matters just when the option list is open.
bool SupplysAndDemandsViewController::eventFilter(QObject *watched, QEvent *event) {
  if (watched == view()) {
    if (event->type() == QEvent::MouseButtonPress) {
      // A touch that begins on the page ends editing.
      searchView()->searchValue()->clearFocus();
    } else if (event->type() == QEvent::MouseButtonRelease) {
      closePopups();
    }
  } else if (event->type() == QEvent::MouseButtonRelease && mapView_ && watched == mapView_.data()) {
    // The map's tap recogniser takes touches only while the option list
    // shows. (The type first: the map is not reached while it is destroyed.)
    if (checkWayTable_ && checkWayTable_->isVisible()) viewTapped();
  }
  return BaseRootViewController::eventFilter(watched, event);
}
