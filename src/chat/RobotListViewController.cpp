/*
 * Shows robot accounts in a table, fetched through the chat service, and opens a robot chat for
 * the row tapped. viewDidLoad builds the table and its pull-to-refresh view, then calls
 * loadRobots, whose reply replaces dataSource_ and reloads the table. Row count, cells and taps
 * all read dataSource_, so it should change only together with a reload. The replies and the back
 * button hold the screen weakly, and the destructor takes it off the service and the table before
 * its list is released elsewhere.
 */
#include "RobotListViewController.h"

#include <QPushButton>
#include <utility>

#include "BarButtonItem.h"
#include "BaseTableViewCell.h"
#include "Bundle.h"
#include "ChatSendHelper.h"
#include "Dispatch.h"
#include "ImChatService.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "RobotChatViewController.h"
#include "RobotManager.h"

RobotListViewController::RobotListViewController(QObject *parent) : ui::ViewController(parent) {
  setTitle(Bundle::localizedString(QStringLiteral("title.robotlist")));
  ChatSendHelper::chatService().detachListener(this);
  ChatSendHelper::chatService().attachListener(this);
}

RobotListViewController::~RobotListViewController() {
  // Pairs with the attach in the constructor: the service must not keep a listener that is being
  // destroyed.
  ChatSendHelper::chatService().detachListener(this);
  if (tableView_) {
    // The table can still exist at this point and would otherwise call back into a destroyed data
    // source and delegate.
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
  // The list moves out whole: the job owns its only reference and never
  // reaches back into this screen, which is gone by the time it runs.
  if (!dataSource_.isEmpty()) releaseQueue().async([list = std::exchange(dataSource_, {})]() mutable { list.clear(); });
}

Dispatch::SerialQueue &RobotListViewController::releaseQueue() {
  // Never destroyed: a job may still be queued when the process exits.
  static auto *queue = new Dispatch::SerialQueue(QStringLiteral("robotlist.release"));
  return *queue;
}

QString RobotListViewController::rowTitle(const ImRobot &robot) {
  // A robot with account "r1" and no nickname is titled "r1"; with nickname "Helper" it is titled
  // "Helper".
  return robot.nickname.isEmpty() ? robot.account : robot.nickname;
}

void RobotListViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  view()->setStyleSheet(QStringLiteral("background: white;"));
  auto *back = new QPushButton;
  back->setFixedSize(44, 44);
  back->setFlat(true);
  back->setIcon(QIcon(QPixmap::fromImage(ui::Image::named(QStringLiteral("back.png")))));
  QPointer<RobotListViewController> self(this);
  QObject::connect(back, &QPushButton::clicked, this, [self] {
    if (self && self->navigationController()) self->navigationController()->popViewController(true);
  });
  navigationItem()->setLeftBarButtonItem(new ui::BarButtonItem(back, this));

  auto *table = new ui::TableView(ui::TableView::Style::Plain, view());
  table->setBackgroundColor(Qt::white);
  table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
  // Registered before the table gets its data source, so the factory is in place when
  // cellForRowAtIndexPath first asks for a "GroupCell".
  table->registerCellFactory(QStringLiteral("GroupCell"), [] {
    return new BaseTableViewCell(ui::TableViewCell::CellStyle::Default, QStringLiteral("GroupCell"));
  });
  table->setDataSource(this);
  table->setDelegate(this);
  tableView_ = table;

  auto *slime = new SlimeRefreshView(table);
  slime->setListener(this);
  slime->setUpInset(0);
  slime->setMissWhenApplying(true);
  slime->setBodyColor(Qt::gray);
  slime->setSkinColor(Qt::gray);
  slime->setShadowColor(Qt::gray);
  slime->setLineWith(1);
  slime->setShadowBlur(4);
  slimeView_ = slime;

  loadRobots();
}

void RobotListViewController::viewDidLayoutSubviews() {
  // The list fills the page at every size.
  if (tableView_) tableView_->setGeometry(view()->rect());
}

void RobotListViewController::loadRobots() {
  // view() is touched only once loaded, so loadRobots can also be called before the screen is
  // shown; it then fetches without a progress display.
  if (isViewLoaded()) showHudInView(view(), Bundle::localizedString(QStringLiteral("loadData")));
  // The reply may come after the screen has closed. The weak pointer is then null and the reply is
  // dropped, including its update of RobotManager.
  QPointer<RobotListViewController> self(this);
  ChatSendHelper::chatService().fetchRobotsAsync([self](const ImRobotList &robots, const ImError &error) {
    if (!self) return;
    self->hideHud();
    if (!error.isError()) {
      self->dataSource_ = robots;
      RobotManager::sharedInstance().addRobotsToMemory(robots);
    } else {
      const ImRobotList cached = ChatSendHelper::chatService().robotAccounts();
      // When the fetch fails and the cache is empty too, the rows already listed stay instead of
      // being wiped.
      if (!cached.isEmpty()) self->dataSource_ = cached;
    }
    if (self->tableView_) self->tableView_->reloadData();
  });
}

int RobotListViewController::numberOfRowsInSection(ui::TableView *, int) { return int(dataSource_.size()); }

ui::TableViewCell *RobotListViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                  const ui::IndexPath &indexPath) {
  ui::TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("GroupCell"), indexPath);
  // A row outside the list gets its cell back unfilled, so dataSource_ is never read out of range.
  if (!cell || indexPath.row < 0 || indexPath.row >= dataSource_.size()) return cell;
  cell->imageView()->setImage(ui::Image::named(QStringLiteral("chatListCellHead")));
  cell->textLabel()->setText(rowTitle(dataSource_[indexPath.row]));
  return cell;
}

void RobotListViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row < 0 || indexPath.row >= dataSource_.size()) return;
  // A copy, so the account and title stay valid even if a reply replaces dataSource_ while the
  // chat is being set up.
  const ImRobot robot = dataSource_[indexPath.row];
  RobotChatViewController *chat = RobotChatViewController::initWithChatter(robot.account, 0);
  chat->setTitle(rowTitle(robot));
  // The navigation controller receives the new chat screen; without one nothing would show it, so
  // it is deleted here.
  if (ui::NavigationController *nav = navigationController())
    nav->pushViewController(chat, true);
  else
    delete chat;
}

// The refresh view gets its scroll and drag-end events only through these two delegate methods, as
// the table reports to this screen.
void RobotListViewController::scrollViewDidScroll(ui::TableView *) {
  if (slimeView_) slimeView_->onScroll();
}

void RobotListViewController::scrollViewDidEndDragging(ui::TableView *) {
  if (slimeView_) slimeView_->onDragEnd();
}

// Redraws the rows from the list already held and ends the refresh at once; fetching is done by
// loadRobots.
void RobotListViewController::onRefreshStart(SlimeRefreshView *view) {
  if (tableView_) tableView_->reloadData();
  if (view) view->finishRefresh();
}
