/*
 * Loads the people near a position into a table and lets the member hide or show his own row. A
 * list request starts in requestList, either at once from a known position or, while
 * waitingForFix_ is set, with the first fix delivered; sendList posts it and the answer fills
 * dataSource_, which the table methods read. dealYS changes the stored switch, the button and the
 * rows before the host has answered, and puts them back if it refuses. loads_ ties both flows
 * together by telling an arriving list whether it was overtaken or the switch has moved since.
 */
#include "PeoplenearByMeViewController.h"

#include <algorithm>

#include "ApiHttpClient.h"
#include "BarButtonItem.h"
#include "HostConfig.h"
#include "ImageNamed.h"
#include "MyGroupTableViewCell.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "PageOpener.h"
#include "Preferences.h"
#include "PullRefresh.h"
#include "RemoteImage.h"
#include "SessionStore.h"
#include "UIAlertViewShow.h"
#include "Value.h"
#include "WebError.h"

namespace {
const QString kYS = QStringLiteral("YS");
// Both titles name what a tap will do, not the present state: "开启隐身" stands while the member is
// shown, "关闭隐身" while he is hidden. dealYS relies on this.
const QString kShowTitle = QStringLiteral("开启隐身");
const QString kHideTitle = QStringLiteral("关闭隐身");
}  // namespace

PeoplenearByMeViewController::PeoplenearByMeViewController(QObject *parent) : BaseRootViewController(parent) {
  setTitle(QStringLiteral("附近的人"));
  setEdgesForExtendedLayout(EdgeBottom);
  setHidesBottomBarWhenPushed(true);
}

PeoplenearByMeViewController::~PeoplenearByMeViewController() {
  // The table and the location manager call back through plain pointers to this page, so they are
  // detached before it goes.
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
  if (locationManager_) locationManager_->setDelegate(nullptr);
}

bool PeoplenearByMeViewController::hidden() {
  return Value::longLongValue(Preferences::standard().objectForKey(kYS)) == 0;
}

void PeoplenearByMeViewController::setTitleFromYS() {
  if (rightItem_) rightItem_->setTitle(hidden() ? kHideTitle : kShowTitle);
}

void PeoplenearByMeViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("附近的人"));
  // The callbacks below can run after the page is gone; the QPointer then reads null and they do
  // nothing.
  QPointer<PeoplenearByMeViewController> self(this);
  rightItem_ = new ui::BarButtonItem(kShowTitle, ui::BarButtonItem::Style::Plain,
                                     [self] {
                                       if (self) self->dealYS();
                                     },
                                     this);
  navigationItem()->setRightBarButtonItem(rightItem_);
  // The button was made with a fixed title; this sets the one that fits the stored switch.
  setTitleFromYS();

  QWidget *root = view();
  root->setStyleSheet(QStringLiteral("background:white;"));
  auto *table = new ui::TableView(ui::TableView::Style::Plain, root);
  table->setBackgroundColor(Qt::white);
  table->setRowHeight(60);
  table->registerCellFactory(kCellId, [] { return new MyGroupTableViewCell(kCellId); });
  auto *footer = new QWidget;
  footer->resize(0, 0);
  table->setTableFooterView(footer);
  table->setDataSource(this);
  table->setDelegate(this);
  tableView_ = table;
  root->installEventFilter(this);
  PullRefresh::addPullDown(table, [self] {
    if (self) self->tableViewRefreshData();
  });

  locationManager_ = std::make_unique<LocationManager>();
  locationManager_->setDelegate(this);
  // Permission is asked for when the services are off or the status is anything but when-in-use.
  // The first list does not wait for the reply: it needs only the services to be on.
  const auto status = LocationManager::authorizationStatus();
  if (!LocationManager::locationServicesEnabled() || status != LocationManager::AuthorizationStatus::AuthorizedWhenInUse)
    locationManager_->requestWhenInUseAuthorization();
  if (LocationManager::locationServicesEnabled()) requestList();
}

void PeoplenearByMeViewController::viewDidLayoutSubviews() {
  // The list fills the page at every size.
  if (tableView_) tableView_->setGeometry(view()->rect());
}

void PeoplenearByMeViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  onScreen_ = true;
}

void PeoplenearByMeViewController::viewWillDisappear(bool animated) {
  BaseRootViewController::viewWillDisappear(animated);
  onScreen_ = false;
  // Only an awaited fix is given up here. A list already posted goes on and still fills the table
  // when it lands.
  if (!waitingForFix_) return;
  waitingForFix_ = false;
  locationManager_->stopUpdatingLocation();
  // With the wait over no answer will come to end the pull-down, so it is ended here.
  if (tableView_) PullRefresh::endPullDown(tableView_);
}

void PeoplenearByMeViewController::tableViewRefreshData() {
  setTitleFromYS();
  requestList();
}

void PeoplenearByMeViewController::requestList() {
  if (const std::optional<DeviceLocation> at = locationManager_->location()) return sendList(*at);
  // No position known yet: never "0,0"; the list goes out with the first fix.
  waitingForFix_ = true;
  // The flag is set before the updates start, so a fix reported straight away would still be
  // taken. Pulling again during the wait just sets it again, and one fix still sends one list.
  locationManager_->startUpdatingLocation();
}

void PeoplenearByMeViewController::didUpdateLocations(LocationManager *manager, const QList<DeviceLocation> &locations) {
  // Fixes that come after the wait has ended, or an empty batch, send nothing; an empty batch also
  // keeps the wait open.
  if (!waitingForFix_ || locations.isEmpty()) return;
  waitingForFix_ = false;
  manager->stopUpdatingLocation();
  // Of several positions in one batch the last one is used.
  sendList(locations.last());
}

void PeoplenearByMeViewController::didFailWithError(LocationManager *manager, int) {
  if (!waitingForFix_) return;
  waitingForFix_ = false;
  manager->stopUpdatingLocation();
  if (tableView_) PullRefresh::endPullDown(tableView_);
  UIAlertViewShow::showAlertWithMessage(QStringLiteral("获取用户列表失败"));
}

void PeoplenearByMeViewController::sendList(const DeviceLocation &at) {
  // Longitude comes first, with six decimals: longitude 116.4 and latitude 39.9 give
  // "116.400000,39.900000".
  const QVariantMap params{{QStringLiteral("point"), QString::asprintf("%lf,%lf", at.longitude, at.latitude)}};
  // The ticket is taken before the request leaves and handed back in the callback, which lets
  // loads_ tell this answer from those of other requests.
  const quint64 ticket = loads_.leave();
  QPointer<PeoplenearByMeViewController> self(this);
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("API/GetPeopleNearby"), params,
      [self, ticket](const QVariant &reply, const WebResponse &, const WebError &error) {
        if (!self) return;
        const ListLoads::Answer answer = self->loads_.land(ticket);
        // The pull-down is left running here, since the newer list's answer will end it.
        if (answer == ListLoads::Answer::Drop) return;  // a newer list is on its way
        if (self->tableView_) PullRefresh::endPullDown(self->tableView_);
        const QVariantMap r = reply.toMap();
        const QVariant data = r.value(QStringLiteral("Data"));
        // A list counts only without an error, with Result exactly 1 and Data really a list.
        // Otherwise the rows shown before stay as they are.
        if (error || Value::longLongValue(r.value(QStringLiteral("Result"))) != 1 ||
            data.typeId() != QMetaType::QVariantList) {
          if (self->onScreen_) UIAlertViewShow::showAlertWithMessage(QStringLiteral("获取用户列表失败"));
          return;
        }
        self->dataSource_ = data.toList();
        // Asked before the member flipped his switch: the switch as it is now
        // goes on top of the list, so his change stays made.
        if (answer == ListLoads::Answer::LoadAgain) self->applyOwnSwitch();
        else if (hidden()) self->dealDataSource();
        // Counted after the own row was dealt with: five entries including the member's give 4
        // while he is hidden and 5 while he is shown.
        self->showHint(QStringLiteral("共找到%1个人在您附近").arg(self->dataSource_.size()));
        if (self->tableView_) self->tableView_->reloadData();
      });
}

// Without a stored member id no row counts as his own, so entries lacking a CRUID are not taken
// for him.
bool PeoplenearByMeViewController::isOwn(const QVariant &entry) const {
  const QString own = SessionStore::memberId();
  return !own.isEmpty() && Value::str(entry.toMap().value(QStringLiteral("CRUID"))) == own;
}

void PeoplenearByMeViewController::dealDataSource() {
  dataSource_.removeIf([this](const QVariant &e) { return isOwn(e); });
}

void PeoplenearByMeViewController::applyOwnSwitch() {
  // The row is remembered before dealDataSource can remove it, so that a later switch back to
  // shown can restore it with the host's values. If the list has none, the earlier ownEntry_
  // stays.
  for (const QVariant &e : std::as_const(dataSource_))
    if (isOwn(e)) ownEntry_ = e.toMap();
  if (hidden()) return dealDataSource();
  // A row already listed stays at its place; it is not moved to the top or added twice.
  if (std::any_of(dataSource_.cbegin(), dataSource_.cend(), [this](const QVariant &e) { return isOwn(e); })) return;
  // Shown: his own row heads the list, as the host last gave it, or made here.
  QVariantMap own = ownEntry_;
  // Used when no list handled here has held his row yet. The distance needs no real value, as the
  // cell writes "自己" for the own row.
  if (own.isEmpty())
    own = {{QStringLiteral("CRUID"), SessionStore::memberId()},
           {QStringLiteral("JL"), QStringLiteral("0")},
           {QStringLiteral("Name"), Value::str(SessionStore::userInfoRecord().value(QStringLiteral("sName")))}};
  dataSource_.prepend(own);
}

void PeoplenearByMeViewController::dealYS() {
  // One change at a time: the next tap waits for the host's answer.
  if (ysPending_ || !rightItem_) return;
  // Flag and title are kept as they were before the tap, for the callback to restore if the host
  // refuses.
  const QVariant previousYS = Preferences::standard().objectForKey(kYS);
  const QString previousTitle = rightItem_->title();
  // The direction comes from the title the member tapped. With "开启隐身" on the button, hide is true:
  // the title becomes "关闭隐身", YS is stored as "0" and his row leaves the list.
  const bool hide = previousTitle == kShowTitle;
  rightItem_->setTitle(hide ? kHideTitle : kShowTitle);
  Preferences::standard().setObject(kYS, hide ? QStringLiteral("0") : QStringLiteral("1"));
  // Lists still on their way were asked under the old switch; after this their answers go through
  // applyOwnSwitch. That method reads the stored flag, so the flag must be written first.
  loads_.changed();
  applyOwnSwitch();
  if (tableView_) tableView_->reloadData();

  ysPending_ = true;
  const QVariantMap params =
      SessionStore::userSecurityParameters(Value::text(SessionStore::userInfoRecord().value(QStringLiteral("sPhone"))));
  QPointer<PeoplenearByMeViewController> self(this);
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("API/UpdateUserSecurity"), params,
      [self, previousYS, previousTitle](const QVariant &reply, const WebResponse &, const WebError &error) {
        if (!self) return;
        self->ysPending_ = false;
        // Any Result of 1 or more is a success here, unlike the list request, which wants exactly
        // 1. The screen already shows the new state, so nothing is left to do.
        if (!error && Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) >= 1) return;
        // The host kept the old switch: so does the phone, on the rows as
        // they are now (a list that came meanwhile stays).
        Preferences::standard().setObject(kYS, previousYS);
        // The switch moves a second time, so lists asked since the tap are stale as well and get
        // the restored switch on top.
        self->loads_.changed();
        self->applyOwnSwitch();
        if (self->rightItem_) self->rightItem_->setTitle(previousTitle);
        if (self->tableView_) self->tableView_->reloadData();
        self->showHint(QStringLiteral("设置失败，请重试"));
      });
}

int PeoplenearByMeViewController::numberOfRowsInSection(ui::TableView *, int) { return int(dataSource_.size()); }

double PeoplenearByMeViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) { return 60; }

ui::TableViewCell *PeoplenearByMeViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                       const ui::IndexPath &indexPath) {
  // The cast holds because the factory registered under kCellId in viewDidLoad makes this cell
  // type.
  auto *cell = static_cast<MyGroupTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(kCellId, indexPath));
  cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
  const QVariantMap entry = dataSource_.value(indexPath.row).toMap();
  const QImage placeholder = ui::Image::named(QStringLiteral("moren"));
  const QString head = Value::text(entry.value(QStringLiteral("HeadImg")));
  if (head.isEmpty()) {
    // A reused cell may still await the picture of its former row; without the cancel that picture
    // could replace the placeholder.
    RemoteImage::cancel(cell->headerView());
    cell->headerView()->setPixmap(QPixmap::fromImage(placeholder));
  } else {
    RemoteImage::setImage(cell->headerView(), HostConfig::apiHost() + head, placeholder);
  }
  const QVariant name = entry.value(QStringLiteral("Name"));
  cell->nameLabel()->setText(Value::isNull(name) || !name.isValid() ? QStringLiteral("无名") : Value::text(name));
  cell->address()->show();
  cell->address()->setText(isOwn(entry) ? QStringLiteral("自己") : Value::text(entry.value(QStringLiteral("Apart"))));
  // Cells are reused, so these marks are hidden at each binding and not just once.
  cell->isQZQImg()->hide();
  cell->isJoinImg()->hide();
  return cell;
}

void PeoplenearByMeViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
  const QString id = Value::str(dataSource_.value(indexPath.row).toMap().value(QStringLiteral("CRUID")));
  pages::push(this, pages::MemberDetail{.cruid = id});
}
