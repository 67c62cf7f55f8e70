/*
 * Shows two lists of circles behind a pair of tabs, plus a menu that leads to three further pages.
 * initData() sends three separate requests; each reply passes its own ListLoads ticket before its
 * handler stores the list. The two circle lists feed the tables through listOf(), while the join
 * requests are kept in judgeData_ for the review page, which reports back what is still pending.
 * times_ counts loads across both circle lists and limits the retry alerts. joinedShown_ records
 * the chosen tab, so a new layout keeps it in view. Callbacks hold the page through a QPointer
 * because they may run after it is gone.
 */
#include "ManageCircleViewController.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "AlertView.h"
#include "ApiHttpClient.h"
#include "BarButtonItem.h"
#include "CircleIntoViewController.h"
#include "FindResultTableViewCell.h"
#include "FindResultViewController.h"
#include "HostConfig.h"
#include "ImageNamed.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NotificationCenter.h"
#include "PageScroll.h"
#include "Screen.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "Value.h"
#include "ViewAnimator.h"
#include "WebError.h"
#include "WebResponse.h"

namespace {
const QString kManageCreated = QStringLiteral("我创建的");
const QString kManageJoined = QStringLiteral("我加入的");
const QColor kManageBlue(1, 96, 200);
const QColor kManageGrey(128, 128, 128);
// Stays fixed while the sizes below are scaled with the page width. At a scale of 1 the strip
// covers 64 to 129 and the lists start at 64 + 66 = 130, one point below it.
constexpr int kManageStripTop = 64;
// The strip's parts in points, from the top of the strip.
constexpr double kManageStripHeight = 65, kManageTabHeight = 60, kManageTabFont = 20, kManageBarHeight = 2,
                 kManageListsBelow = 66;

// Closing the alert starts a whole new load of all three lists, whichever one failed. The page may
// be destroyed while the alert is still open, hence the QPointer in the handler.
void manageRetryAlert(const QString &message, const QPointer<ManageCircleViewController> &page) {
  // Released by the platform once the member closes it.
  auto *alert = new ui::AlertView(QStringLiteral("温馨提示"), message, nullptr, QStringLiteral("好的"));
  alert->setClickedHandler([page](int) {
    if (page) page->initData();
  });
  alert->show();
}

// The colour goes through the palette because the tabs' style sheet sets just border and
// background. Replacing that sheet with one that names a text colour would override what is set
// here.
void manageTint(QPushButton *button, const QColor &color) {
  if (!button) return;
  QPalette pal = button->palette();
  pal.setColor(QPalette::ButtonText, color);
  button->setPalette(pal);
}
}  // namespace

const QString ManageCircleViewController::kCellId = QStringLiteral("ManageCircleViewControllerCell2");

ManageCircleViewController::ManageCircleViewController(QObject *parent) : BaseRootViewController(parent) {
  setHidesBottomBarWhenPushed(true);
}

// The observer was registered under this pointer, so it has to be removed before the object dies.
// The menu window has this page as its delegate and must not outlive it; the QPointer is null if
// the window was never made or is already gone, and deleting null does nothing.
ManageCircleViewController::~ManageCircleViewController() {
  NotificationCenter::defaultCenter().removeObserver(this);
  delete rightNavWindow_.data();
}

void ManageCircleViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("我的圈子"));
  view()->setAutoFillBackground(true);
  QPalette pal = view()->palette();
  pal.setColor(QPalette::Window, Qt::white);
  view()->setPalette(pal);

  // The order of icons and titles is the order of the menu rows, and
  // rightNavigationTableSelectedRow() picks the page by row number: 0 creates, 1 searches, 2
  // reviews. Reorder all of them together.
  imgArr_ = {QStringLiteral("chuangjian-1"), QStringLiteral("sousou"), QStringLiteral("xinfeng-1")};
  titleArr_ = {QStringLiteral("创建圈子"), QStringLiteral("搜索圈子"), QStringLiteral("系统消息")};
  navControllers_ = {QStringLiteral("CreateCircleViewController"), QStringLiteral("FindResultViewController"),
                     QStringLiteral("JudgeMessage")};

  QPointer<ManageCircleViewController> self(this);
  NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("YGSXXJL"), [self](const Notification &) {
    if (self) self->YGSXXJL();
  });
  // A request to one of his circles, or a decision on his own, shows at once.
  joinNotice_ = std::make_unique<CircleJoinNotice>([self](const QString &) {
    if (self) self->initData();
  });

  auto *strip = new QWidget(view());
  strip_ = strip;
  strip->setAutoFillBackground(true);
  QPalette stripPal = strip->palette();
  stripPal.setColor(QPalette::Window, QColor::fromRgbF(0.95, 0.95, 0.95));
  strip->setPalette(stripPal);
  // The click handler passes the button itself, and buttonAction() tells the tabs apart by their
  // text. A title other than the two constants would make the tab do nothing.
  const auto makeTab = [&](const QString &title) {
    auto *b = new QPushButton(title, strip);
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
    QObject::connect(b, &QPushButton::clicked, this, [self, b] {
      if (self) self->buttonAction(b);
    });
    return b;
  };
  createButton_ = makeTab(kManageCreated);
  joinButton_ = makeTab(kManageJoined);
  line_ = new QWidget(strip);
  line_->setAutoFillBackground(true);
  QPalette linePal = line_->palette();
  linePal.setColor(QPalette::Window, kManageBlue);
  line_->setPalette(linePal);
  // Matches the initial joinedShown_ = false: the created circles come first.
  colourTabs(true);

  auto *pages = new QWidget;
  // Both tables share this page as data source and delegate, so each callback has to ask listOf()
  // which table is calling. They get their size later, in viewDidLayoutSubviews().
  const auto makeTable = [&] {
    auto *table = new ui::TableView(ui::TableView::Style::Plain, pages);
    table->setRowHeight(60);
    table->setDataSource(this);
    table->setDelegate(this);
    table->setTableFooterView(new QWidget);
    return table;
  };
  createTableView_ = makeTable();
  joinTableView_ = makeTable();
  // Only the tab buttons move the pager: it is never set up for swipes.
  scrollView_ = PageScroll::createPager(view(), QRect(), pages, Qt::white);

  // Comes last so that the tables exist by the time a reply wants to reload them.
  initData();
}

// Runs at each appearance, so the bar is hidden again if another page brought it back. There may
// be no tab bar controller around this page.
void ManageCircleViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
}

void ManageCircleViewController::viewDidLayoutSubviews() {
  // The tab strip across the page under the navigation bar, each tab half
  // of it; the two lists side by side on the pager below it, each as wide as
  // the page, the one of the chosen tab in view. The strip grows with the
  // page as its menu does, titles included.
  const int W = view()->width(), H = view()->height();
  const double g = ui::Screen::pointsFor(W);
  QFont tabFont = createButton_ ? createButton_->font() : QFont();
  tabFont.setPixelSize(qMax(1, qRound(kManageTabFont * g)));
  const int tabH = qRound(ui::Screen::atLeastLine(kManageTabHeight * g, tabFont));
  const int listsTop = kManageStripTop + qRound(kManageListsBelow * g);
  const int listsHeight = qMax(0, H - listsTop);
  if (strip_) strip_->setGeometry(0, kManageStripTop, W, qRound(kManageStripHeight * g));
  for (QPushButton *tab : {createButton_.data(), joinButton_.data()})
    if (tab) tab->setFont(tabFont);
  if (createButton_) createButton_->setGeometry(0, 0, W / 2, tabH);
  if (joinButton_) joinButton_->setGeometry(W / 2, 0, W / 2, tabH);
  // The bar is placed from joinedShown_, not from where it was, so a resize puts it under the
  // chosen tab at the new width. qMax keeps it at least one pixel thick on a small scale.
  if (line_) line_->setGeometry(joinedShown_ ? W / 2 : 0, tabH, W / 2, qMax(1, qRound(kManageBarHeight * g)));
  if (createTableView_) createTableView_->setGeometry(0, 0, W, listsHeight);
  if (joinTableView_) joinTableView_->setGeometry(W, 0, W, listsHeight);
  if (scrollView_) {
    // The content is sized before the scroll value is set, because a scroll bar clamps its value
    // to its range. With W = 400 the content is 800 wide in a view of 400, the range ends at 400,
    // and the value 400 shows the second table exactly.
    if (QWidget *pages = scrollView_->widget()) pages->resize(2 * W, listsHeight);
    scrollView_->setGeometry(0, listsTop, W, listsHeight);
    scrollView_->horizontalScrollBar()->setValue(joinedShown_ ? W : 0);
  }
}

void ManageCircleViewController::colourTabs(bool createSelected) {
  manageTint(createButton_, createSelected ? kManageBlue : kManageGrey);
  manageTint(joinButton_, createSelected ? kManageGrey : kManageBlue);
}

// Slides the bar and the pager together to the tab that was pressed. A button with any other text
// is ignored.
void ManageCircleViewController::buttonAction(QPushButton *button) {
  if (!button || !line_ || !scrollView_) return;
  const bool created = button->text() == kManageCreated;
  if (!created && button->text() != kManageJoined) return;
  // Set before the animation starts, so a layout that happens midway already aims at the new tab.
  joinedShown_ = !created;
  const int w = view()->width();
  // The start values are read from the current positions, so a press during a running slide
  // continues from there instead of jumping. With w = 400, going from created to joined moves the
  // bar from 0 to 200 and the pager from 0 to 400; at t = 0.5 they stand at 100 and 200.
  const int fromX = line_->x();
  const int toX = created ? 0 : w / 2;
  const int fromOffset = scrollView_->horizontalScrollBar()->value();
  const int toOffset = created ? 0 : w;
  QPointer<ManageCircleViewController> self(this);
  ui::ViewAnimator::animate(
      this, 0.4,
      [self, fromX, toX, fromOffset, toOffset](double t) {
        if (!self || !self->line_ || !self->scrollView_) return;
        self->line_->move(qRound(fromX + (toX - fromX) * t), self->line_->y());
        self->scrollView_->horizontalScrollBar()->setValue(qRound(fromOffset + (toOffset - fromOffset) * t));
      },
      [self, created] {
        // The tab colours change once the slide has ended, not when the button is pressed.
        if (self) self->colourTabs(created);
      });
}

void ManageCircleViewController::initData() {
  // Until the new reply arrives the review page would open with an empty list. The circle lists
  // are kept meanwhile, so their tables go on showing the former rows.
  judgeData_.clear();
  // Counts one for the whole load, not one for each request.
  ++times_;
  ui::StatusHud::showBusyText(QStringLiteral("加载中..."));
  const QVariantMap params{{QStringLiteral("cruid"), SessionStore::memberId()}};
  ApiHttpClient *client = ApiHttpClient::sharedClient();
  QPointer<ManageCircleViewController> self(this);
  // Each list takes only its newest load, and none asked before a request
  // was decided here (those are asked again).
  const quint64 created = loads_[kCreatedList].leave(), joined = loads_[kJoinedList].leave(),
                judged = loads_[kJudgeList].leave();
  // The three replies may come in any order and are handled independently. The function given to
  // take() calls initData(), so asking again for one list asks for all three.
  client->POST(HostConfig::apiHost() + QStringLiteral("API/GetMyCircle"), params,
               [self, created](const QVariant &reply, const WebResponse &, const WebError &) {
                 if (self && self->loads_[kCreatedList].take(created, [&] { self->initData(); }))
                   self->handleCircleList(reply, true);
               });
  client->POST(HostConfig::apiHost() + QStringLiteral("API/GetMyAddsCircle"), params,
               [self, joined](const QVariant &reply, const WebResponse &, const WebError &) {
                 if (self && self->loads_[kJoinedList].take(joined, [&] { self->initData(); }))
                   self->handleCircleList(reply, false);
               });
  client->POST(HostConfig::apiHost() + QStringLiteral("API/GetJoinMyCircle"), params,
               [self, judged](const QVariant &reply, const WebResponse &, const WebError &) {
                 if (self && self->loads_[kJudgeList].take(judged, [&] { self->initData(); }))
                   self->handleJudgeList(reply);
               });
}

// Stores one circle list and reloads its table. A reply that is no map, or whose "Result" is below
// 1, counts as a failure and leaves the former list in place.
void ManageCircleViewController::handleCircleList(const QVariant &reply, bool created) {
  ui::StatusHud::hideStatus();
  const QVariantMap map = reply.toMap();
  if (Value::isMap(reply) && Value::longLongValue(map.value(QStringLiteral("Result"))) >= 1) {
    QVariantList list;
    // Entries that are not maps are dropped, since cells and taps read each row as a map. Data
    // holding a map, a string and a map gives two rows.
    for (const QVariant &v : map.value(QStringLiteral("Data")).toList())
      if (Value::isMap(v)) list.append(v);
    (created ? createData_ : joinData_) = list;
    if (ui::TableView *table = created ? createTableView_.data() : joinTableView_.data()) table->reloadData();
    // Success of either circle list starts the count afresh.
    times_ = 0;
    return;
  }
  // When loads keep failing, the first runs with times_ at 1 and the second at 2, and both offer a
  // retry; the third runs at 3 and shows nothing. Without this limit the member would be caught in
  // a loop of alerts.
  if (times_ <= 2)
    manageRetryAlert(created ? QStringLiteral("我的创建数据获取失败,点击确认刷新")
                             : QStringLiteral("我的加入数据获取失败,点击确认刷新"),
                     this);
}

// A failed reply raises no alert and leaves judgeData_ as it is, which is empty after initData()
// unless a review has filled it since.
void ManageCircleViewController::handleJudgeList(const QVariant &reply) {
  const QVariantMap map = reply.toMap();
  if (Value::isMap(reply) && Value::longLongValue(map.value(QStringLiteral("Result"))) >= 1)
    judgeData_ = map.value(QStringLiteral("Data")).toList();
  QPointer<ManageCircleViewController> self(this);
  // The menu button is set on success and failure alike, so creating and searching stay reachable
  // without the request list. It first appears when a reply to this request is handled.
  navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(
      QIcon(QPixmap::fromImage(ui::Image::named(QStringLiteral("sanheng"), QSize(22, 22)))),
      ui::BarButtonItem::Style::Plain, [self] {
        if (self) self->rightNavItemPressed();
      }));
}

void ManageCircleViewController::YGSXXJL() { initData(); }
void ManageCircleViewController::didFinish() { initData(); }
void ManageCircleViewController::didJudgeMessageWithInfos(const QVariantList &infos) {
  // The review page hands over what remains, so its next opening starts from this list without a
  // new request.
  judgeData_ = infos;
  // A list of requests asked before this decision would bring it back.
  loads_[kJudgeList].changed();
}

// Built on first use, because the frame comes from view()->window(), and the page must be in a
// window by then. The QPointer goes null if the window is destroyed, and the next call builds
// another.
RightNavWindow *ManageCircleViewController::rightNavWindow() {
  if (!rightNavWindow_) {
    // The page opens the entries by row; the window needs no controllers.
    rightNavWindow_ = RightNavWindow::initWithFrame(view()->window()->rect(), imgArr_, titleArr_,
                                                    QList<ui::ViewController *>());
    rightNavWindow_->setDelegate(this);
  }
  return rightNavWindow_;
}

void ManageCircleViewController::rightNavItemPressed() { rightNavWindow()->show(); }

void ManageCircleViewController::rightNavigationTableSelectedRow(int row) {
  ui::NavigationController *nav = navigationController();
  // Checked before a page is created, since without a navigation controller nothing would take the
  // new page.
  if (!nav) return;
  ui::ViewController *page = nullptr;
  if (row == 0) {
    auto *create = new CreateCircleViewController;
    create->setIsChangeOrCreate(false);
    create->setDelegate(this);
    page = create;
  } else if (row == 1) {
    page = new FindResultViewController;
  } else if (row == 2) {
    // The review page starts from the requests known at this moment, an empty list if none have
    // arrived.
    JudgeMessage *judge = JudgeMessage::initWithData(judgeData_);
    judge->setDelegate(this);
    page = judge;
  }
  if (page) nav->pushViewController(page, true);
}

// Maps a table to its list. Before the first successful reply the QVariant is invalid and toList()
// gives an empty list, so the table has no rows; an unknown table gets the same.
const QVariantList ManageCircleViewController::listOf(const ui::TableView *tableView) const {
  if (tableView == createTableView_) return createData_.toList();
  if (tableView == joinTableView_) return joinData_.toList();
  return {};
}

int ManageCircleViewController::numberOfRowsInSection(ui::TableView *tableView, int) {
  return int(listOf(tableView).size());
}

ui::TableViewCell *ManageCircleViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                     const ui::IndexPath &indexPath) {
  // The cast relies on this identifier being used for FindResultTableViewCell alone. A different
  // cell class needs an identifier of its own.
  auto *cell = static_cast<FindResultTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(kCellId));
  if (!cell) {
    cell = FindResultTableViewCell::initWithStyle(ui::TableViewCell::CellStyle::Default, kCellId);
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
  }
  // value() returns an invalid QVariant for a row past the end, so the cell then gets an empty map
  // instead of the code reading out of range.
  cell->setData(listOf(tableView).value(indexPath.row).toMap());
  return cell;
}

void ManageCircleViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  const QVariantList list = listOf(tableView);
  // list.at() requires a valid index, and a reload may have shortened the list, so the row is
  // checked against the current one.
  if (indexPath.row < 0 || indexPath.row >= list.size()) return;
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  nav->pushViewController(CircleIntoViewController::initWIthCircle(list.at(indexPath.row).toMap()), true);
}
