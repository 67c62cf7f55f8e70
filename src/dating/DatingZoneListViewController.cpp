/*
 * Shows a two-column grid of dating profiles that grows as replies are appended to dataSource_.
 * The two list buttons of the menu go through switchList(), which empties the list and raises
 * listSerial_; refresh() then leads to getData(), whose reply handler fills the grid or shows a
 * hint. The filter panel shares the grid's frame, and one is hidden while the other shows.
 * viewDidLoad() makes the menu, the grid and the panel before the first request, because later
 * steps use them. The navigation bar is recoloured on entry and set back in back_().
 */
#include "DatingZoneListViewController.h"

#include <QEvent>

#include "Application.h"
#include "BarButtonItem.h"
#include "DatingReply.h"
#include "DatingShowDetailViewController.h"
#include "DatingZoneListCollectionViewCell.h"
#include "ImageNamed.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "PullRefresh.h"
#include "Screen.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "Value.h"

const QString DatingZoneListViewController::kRequestFailedHint = QStringLiteral("数据请求失败");
const QColor DatingZoneListViewController::kPink(255, 64, 129);
const QColor DatingZoneListViewController::kAppTheme(12, 176, 50);

namespace {
constexpr int kDatingMenuHeight = 40;
}

DatingZoneListViewController::DatingZoneListViewController(QObject *parent) : BaseRootViewController(parent) {
  // The content starts under the bar; only the bottom edge runs under bars.
  setEdgesForExtendedLayout(EdgeBottom);
  setHidesBottomBarWhenPushed(true);
}

void DatingZoneListViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("婚恋专区"));
  newPage_ = 1;
  recPage_ = 1;
  applyDatingTheme();
  navigationItem()->setLeftBarButtonItem(new ui::BarButtonItem(QIcon(QPixmap::fromImage(ui::Image::named(QStringLiteral("fanhui")))),
                                                               ui::BarButtonItem::Style::Plain, [this] { back_(); }, this));
  navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(QIcon(QPixmap::fromImage(ui::Image::named(QStringLiteral("wo")))),
                                                                ui::BarButtonItem::Style::Plain, [this] { showMeDetail(); },
                                                                this));
  QWidget *root = view();
  menuView_ = DatingMenuView::initWithFrame(QRect(0, 0, root->width(), kDatingMenuHeight), root);
  menuView_->setDelegate(this);
  // The grid has to exist before the panel, which takes its starting frame from collectionView_.
  collectionView();
  screeningView_ = ScreeningView::initWithFrame(collectionView_->geometry(), root);
  screeningView_->setDelegate(this);
  screeningView_->hide();
  getData();
}

void DatingZoneListViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
  // Also when the page was loaded before it was pushed.
  applyDatingTheme();
}

void DatingZoneListViewController::applyDatingTheme() {
  ui::Application::shared().setStatusBarStyle(ui::Application::StatusBarStyle::Default);
  ui::NavigationController *nav = navigationController();
  // Without a navigation controller only the status bar changes here; the call from
  // viewWillAppear() colours the bar later.
  if (!nav) return;
  ui::NavigationBar *bar = nav->navigationBar();
  bar->setBarStyle(ui::NavigationBar::BarStyle::Black);
  bar->setBarTintColor(QColor(248, 248, 248));
  bar->setTintColor(kPink);
  bar->setTitleTextColor(Qt::black);
}

ui::CollectionView *DatingZoneListViewController::collectionView() {
  if (!collectionView_) {
    auto *grid = new ui::CollectionView(view());
    grid->setBackgroundColor(QColor::fromRgbF(0.95, 0.95, 0.95, 0.95));
    grid->setGeometry(gridFrame());
    placeItems(grid);
    grid->collectionViewLayout().setSectionInset(QMarginsF(15, 10, 15, 10));
    grid->registerCellFactory(DatingZoneListCollectionViewCell::kIdentifier,
                              [] { return new DatingZoneListCollectionViewCell; });
    grid->setDataSource(this);
    grid->setDelegate(this);
    PullRefresh::addPullDown(grid, [this] { getData(); });
    collectionView_ = grid;
  }
  return collectionView_;
}

// The grid ends at the bottom of the page, so its last row can be seen whole.
QRect DatingZoneListViewController::gridFrame() {
  const QRect bounds = view()->rect();
  // The menu takes the top 40; a page shorter than that gives a height of 0 instead of a negative
  // one.
  return QRect(0, kDatingMenuHeight, bounds.width(), std::max(0, bounds.height() - kDatingMenuHeight));
}

// Two profiles a row, designed for a grid 320 points wide.
void DatingZoneListViewController::placeItems(ui::CollectionView *grid) {
  const double s = ui::Screen::scaledFor(grid->width());
  // At 320 wide an item is 140 by 210: two items and the side insets of 15 take 310, which leaves
  // 10 between the columns.
  const QSizeF item(140 * s, 210 * s);
  // Layout passes that leave the width unchanged stop here, so the layout is not invalidated each
  // time.
  if (grid->collectionViewLayout().itemSize() == item) return;
  grid->collectionViewLayout().setItemSize(item);
  grid->invalidateLayout();
}

void DatingZoneListViewController::viewDidLayoutSubviews() {
  // Nothing is placed until the grid exists; the menu is made before it, so the same check covers
  // menuView_.
  if (!collectionView_) return;
  const QRect grid = gridFrame();
  menuView_->setGeometry(0, 0, grid.width(), kDatingMenuHeight);
  collectionView_->setGeometry(grid);
  placeItems(collectionView_);
  screeningView_->setGeometry(grid);
}

// ---- Requests ----

QVariantMap DatingZoneListViewController::buildPara() {
  const bool recommended = type() == QLatin1String("2");
  // The page number stays at the 1 set in viewDidLoad(). What changes from load to load is total,
  // the count of profiles already held: "0" at first, "10" after a reply of ten.
  QVariantMap para{{QStringLiteral("page"), QString::number(recommended ? recPage_ : newPage_)},
                   {QStringLiteral("size"), QStringLiteral("10")},
                   {QStringLiteral("total"), QString::number(dataSource_.size())}};
  if (recommended) para.insert(QStringLiteral("is_command"), QStringLiteral("2"));
  para_ = para;
  return para;
}

void DatingZoneListViewController::getData() {
  QPointer<DatingZoneListViewController> self(this);
  const quint64 serial = listSerial_;
  DatingReply::searchTop(buildPara(), [self, serial](const QVariant &reply, const WebResponse &, const WebError &error) {
    // self is null once the controller is gone. A reply with an old serial returns before the pull
    // indicators are stopped, since they now belong to the newer list's load.
    if (!self || serial != self->listSerial_) return;
    ui::CollectionView *grid = self->collectionView_;
    PullRefresh::endPullDown(grid);
    PullRefresh::endPullUp(grid);
    // A failed request leaves the rows on screen untouched, while a reply that listSucceeded()
    // rejects empties the grid and shows the reply's own message.
    if (error.isError()) {
      self->showHint(kRequestFailedHint);
      return;
    }
    if (DatingReply::listSucceeded(reply)) {
      self->dataSource_.append(DatingReply::items(reply));
      grid->reloadData();
      return;
    }
    self->dataSource_.clear();
    grid->reloadData();
    self->showHint(DatingReply::message(reply));
  });
}

// Starts the load through the pull control, whose handler set in collectionView() is getData().
// While a pull down is already showing, getData() is called directly.
void DatingZoneListViewController::refresh() {
  // A menu change while a load is under way sends a request of its own.
  if (PullRefresh::isPullingDown(collectionView_)) getData();
  else PullRefresh::of(collectionView_)->beginPullDown();
}

// ---- Menu and panel ----

void DatingZoneListViewController::switchList(const QString &type) {
  screeningView_->hide();
  collectionView_->show();
  type_ = type;
  // Raised before refresh() so that the new request carries the new number: a reply requested
  // under 0 is dropped once the counter stands at 1. Clearing the rows before the request likewise
  // makes it send a total of "0".
  ++listSerial_;
  dataSource_.clear();
  collectionView_->reloadData();
  refresh();
}

void DatingZoneListViewController::mostNewButtonClicked() { switchList(QStringLiteral("1")); }

void DatingZoneListViewController::reconmendButtonClicked() { switchList(QStringLiteral("2")); }

void DatingZoneListViewController::screeningButtonCLicked() {
  screeningView_->show();
  screeningView_->raise();
  collectionView_->hide();
}

void DatingZoneListViewController::submiteButtonPressed() {
  screeningView_->hide();
  collectionView_->show();
  refresh();
}

// ---- Grid ----

int DatingZoneListViewController::numberOfItemsInSection(ui::CollectionView *, int) { return int(dataSource_.size()); }

ui::CollectionViewCell *DatingZoneListViewController::cellForItemAtIndexPath(ui::CollectionView *collectionView,
                                                                            const ui::IndexPath &indexPath) {
  // The cast holds because the factory registered under this identifier makes only this class.
  auto *cell = static_cast<DatingZoneListCollectionViewCell *>(
      collectionView->dequeueReusableCellWithReuseIdentifier(DatingZoneListCollectionViewCell::kIdentifier, indexPath));
  // The photo is asked for at the size the cell will show it.
  cell->resize(collectionView->collectionViewLayout().itemSize().toSize());
  cell->setData(dataSource_.value(indexPath.row).toMap());
  return cell;
}

void DatingZoneListViewController::didSelectItemAtIndexPath(ui::CollectionView *, const ui::IndexPath &indexPath) {
  auto *detail = new DatingShowDetailViewController;
  detail->setType(1);
  detail->setCruid(Value::text(dataSource_.value(indexPath.row).toMap().value(QStringLiteral("Id"))));
  // The detail page has no parent, so it is deleted here when there is no navigation controller to
  // take it.
  if (ui::NavigationController *nav = navigationController()) nav->pushViewController(detail, true);
  else delete detail;
}

// ---- Bar items ----

void DatingZoneListViewController::showMeDetail() {
  auto *detail = new DatingShowDetailViewController;
  // Type 0 is pushed without a Cruid, where a tapped profile uses type 1 and its Id.
  detail->setType(0);
  if (ui::NavigationController *nav = navigationController()) nav->pushViewController(detail, true);
  else delete detail;
}

void DatingZoneListViewController::back_() {
  ui::Application::shared().setStatusBarStyle(ui::Application::StatusBarStyle::LightContent);
  // The bar belongs to the navigation controller and outlives this page, so its colours are set
  // back before the pop.
  if (ui::NavigationController *nav = navigationController()) {
    ui::NavigationBar *bar = nav->navigationBar();
    bar->setBarTintColor(kAppTheme);
    bar->setTitleTextColor(Qt::white);
    bar->setTintColor(Qt::white);
    bar->setBarStyle(ui::NavigationBar::BarStyle::Default);
    nav->popViewController(true);
  }
}
