#include "WXViewController.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTransform>

#include "AddStateViewController.h"
#include "BarButtonItem.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImMessage.h"
#include "ImageNamed.h"
#include "LoginManager.h"
#include "NSStringNow.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NetWorkingManager.h"
#include "NotificationCenter.h"
#include "OverlayHud.h"
#include "OverlayHudAdd.h"
#include "ProfileCompletionGate.h"
#include "PullRefresh.h"
#include "Screen.h"
#include "SessionStore.h"
#include "StatusPostItem.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "UIAlertControllerShow.h"
#include "Value.h"
#include "ViewAnimator.h"

namespace {
const QString kFeedLoading = QStringLiteral("加载中...");
const QString kFeedFetchFailed = QStringLiteral("数据拉取失败,请稍后再试");
const QString kFeedTimeOrder = QStringLiteral("时间排序");
const QString kFeedHeatOrder = QStringLiteral("热度排序");
const QString kFeedFollowed = QStringLiteral("我的关注");
const QString kFeedFriendsTitle = QStringLiteral("好友动态");
const QString kFeedCircleTitle = QStringLiteral("圈友动态");

// The arrow beside the order title: "jian" turned by a half turn per toggle.
class FeedArrowView : public QWidget {
 public:
  explicit FeedArrowView(QWidget *parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }
  std::function<void()> tapped;
  double angle = 180;

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(angle);
    p.translate(-width() / 2.0, -height() / 2.0);
    p.drawImage(rect(), ui::Image::named(QStringLiteral("jian"), size() * 2));
  }
  void mouseReleaseEvent(QMouseEvent *) override {
    if (isEnabled() && tapped) tapped();
  }
};
}  // namespace

const QString WXViewController::kListPath = QStringLiteral("api/ViewData/GetSincerityRings_All");

WXViewController::WXViewController(QObject *parent) : BaseRootViewController(parent) {
  setHidesBottomBarWhenPushed(true);
}

WXViewController::~WXViewController() { NotificationCenter::defaultCenter().removeObserver(this); }

WXViewController *WXViewController::initWithWXControllerType(int type, const QString &cruid) {
  auto *vc = new WXViewController;
  vc->setEdgesForExtendedLayout(EdgeBottom);
  vc->type_ = type;
  vc->URLString_ = HostConfig::apiHost() + kListPath;
  vc->cruid_ = cruid;
  return vc;
}

bool WXViewController::ownId(const QVariant &id) const {
  const QString me = SessionStore::memberId();
  return !me.isEmpty() && Value::text(id) == me;
}

void WXViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  keyWord_ = kFeedTimeOrder;
  view()->setStyleSheet(QStringLiteral("background: white;"));
  QPointer<WXViewController> self(this);
  for (const char *name : {"didDeleteState", "addControllerDidSendSeccess", "shuoShuoActionChanged"})
    NotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(name), [self](const Notification &) {
      if (self) self->tableviewRefeshData();
    });

  auto add = [self] {
    if (self) self->addStateViewController();
  };
  if (type_ == kCircleFriendsFeed) {
    // "+" at the edge, the search to its left.
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto *search = new QPushButton(bar);
    search->setObjectName(QStringLiteral("shoushuo"));
    search->setFlat(true);
    search->setIcon(QIcon(QPixmap::fromImage(ui::Image::named(QStringLiteral("shoushuo"), QSize(44, 44)))));
    QObject::connect(search, &QPushButton::clicked, this, [self] {
      if (self) self->searchBarPressed();
    });
    auto *plus = new QPushButton(QStringLiteral("+"), bar);
    plus->setObjectName(QStringLiteral("add"));
    plus->setFlat(true);
    plus->setStyleSheet(QStringLiteral("font-size: 24px; color: #0160c8;"));
    QObject::connect(plus, &QPushButton::clicked, this, add);
    row->addWidget(search);
    row->addWidget(plus);
    navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(bar));
  } else if (LoginManager::sharedManager()->isOver()) {
    navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(ui::BarButtonItem::SystemItem::Add, add));
  }
  pageIndex_ = 1;
  if (type_ == kSearchFeed) {
    setTitle(QStringLiteral("圈友动态检索"));
    const double w = ui::Screen::width();
    searchView_ = SearchView::initWithFrame(QRect(5, 2, int(w - 10), int(25 * w / 320)),
                                            QStringLiteral("请输入搜索内容"), view());
    searchView_->setDelegate(this);
    searchView_->show();
    searchView_->searchValue()->setFocus();
  } else {
    initData();
  }
  if (type_ == kCircleFriendsFeed) {
    auto *titleBox = new QWidget;
    titleBox->setFixedSize(110, 30);
    selectedButton_ = new QPushButton(title(), titleBox);
    selectedButton_->setFlat(true);
    selectedButton_->setGeometry(0, 0, 80, 30);
    selectedButton_->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold; border: none;"));
    QObject::connect(selectedButton_, &QPushButton::clicked, this, [self] {
      if (self) self->selectButtonAction();
    });
    auto *arrow = new FeedArrowView(titleBox);
    arrow->setGeometry(80 - 6, 15 - 3, 12, 7);
    arrow->tapped = [self] {
      if (self) self->imgAction();
    };
    selectedImgView_ = arrow;
    navigationItem()->setTitleView(titleBox);
    if (!listRunning_) setTitleTouches(true);
  }
}

void WXViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
  if (mainTable_) mainTable_->reloadData();
}

void WXViewController::viewWillDisappear(bool animated) {
  BaseRootViewController::viewWillDisappear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(false);
}

void WXViewController::setTitleTouches(bool on) {
  if (selectedButton_) selectedButton_->setEnabled(on);
  if (selectedImgView_) selectedImgView_->setEnabled(on);
}

QVariantMap WXViewController::getPragma() {
  const QString me = SessionStore::memberId();
  QVariantMap p;
  p.insert(QStringLiteral("PageIndex"), QString::number(pageIndex_));
  p.insert(QStringLiteral("cruid"), me);
  p.insert(QStringLiteral("order"),
           type_ == kCircleFriendsFeed && keyWord_ == kFeedHeatOrder ? QStringLiteral("2") : QStringLiteral("1"));
  QString code;
  switch (type_) {
    case kFriendsFeed:
      code = QStringLiteral("2");
      setTitle(kFeedFriendsTitle);
      p.insert(QStringLiteral("ids"), buddynames_);
      break;
    case kCircleFriendsFeed:
      code = QStringLiteral("1");
      setTitle(kFeedCircleTitle);
      break;
    case kFollowedFeed:
      code = QStringLiteral("3");
      setTitle(kFeedFollowed);
      break;
    case kSearchFeed:
      code = QStringLiteral("9");
      setTitle(QStringLiteral("圈友动态检索"));
      break;
    default:  // one member's posts, kinds 1 and 5
      if (cruid_ == me) {
        code = QStringLiteral("6");
        setTitle(QStringLiteral("我的动态"));
        p.insert(QStringLiteral("ids"), cruid_);
      } else {
        setTitle(QStringLiteral("Ta的动态"));
        const bool friendOf = buddynames_.split(QLatin1Char(',')).contains(cruid_);
        code = friendOf ? QStringLiteral("4") : QStringLiteral("5");
        p.insert(QStringLiteral("ids"), friendOf ? buddynames_ : cruid_);
        p.insert(QStringLiteral("Friends"), cruid_);
      }
  }
  p.insert(QStringLiteral("type"), code);
  if (selectedButton_) selectedButton_->setText(title());
  para_ = p;
  return p;
}

QVariantMap WXViewController::listParameters() {
  if (type_ != kSearchFeed) return getPragma();
  requestDic_.insert(QStringLiteral("PageIndex"), QString::number(pageIndex_));
  return requestDic_;
}

void WXViewController::initData() {
  contentDataSource_.clear();
  tableDataSource_.clear();
  dataSource_.clear();
  OverlayHudAdd::showWithMessage(kFeedLoading, view());
  if (type_ == kFriendsFeed || type_ == kMemberFeed || type_ == kFollowedMemberFeed) return fetchBuddiesThenLoad();
  sendList(ListMode::First);
}

void WXViewController::fetchBuddiesThenLoad() {
  QPointer<WXViewController> self(this);
  // The list request waits for the friends: the friends' ids go into "ids".
  listRunning_ = true;
  const quint64 serial = ++listSerial_;
  ImClient::shared().chatService().fetchContactsAsync([self, serial](const ImContactList &contacts, const ImError &error) {
    if (!self || serial != self->listSerial_) return;
    self->listRunning_ = false;
    if (error.isError()) {
      ui::OverlayHud::hideOn(self->view(), true);
      UIAlertControllerShow::showWithMessage(QStringLiteral("好友列表拉取失败,退出重试"), self, [self] {
        if (!self) return;
        ui::NavigationController *nav = self->navigationController();
        if (nav && nav->topViewController() == self) nav->popViewController(true);
      });
      return;
    }
    QString names = SessionStore::memberId();
    for (const ImContact &c : contacts) names += QLatin1Char(',') + c.account;
    self->buddynames_ = names;
    self->sendList(ListMode::First);
  });
}

void WXViewController::sendList(ListMode mode) {
  // A refresh that fails keeps the rows shown, so it keeps their page too:
  // the next pull-up must not ask for page 1 again.
  if (mode == ListMode::Refresh && !(listRunning_ && runningMode_ == ListMode::Refresh))
    pageBeforeRefresh_ = pageIndex_;
  if (mode == ListMode::Refresh) pageIndex_ = 1;
  runningMode_ = mode;
  const QVariantMap params = listParameters();
  setTitleTouches(false);
  listRunning_ = true;
  // A newer request makes the older one's reply stale.
  const quint64 serial = ++listSerial_;
  QPointer<WXViewController> self(this);
  NetWorkingManager::postWithURLString(
      URLString_, params,
      [self, mode, serial](const QVariant &reply) {
        if (self && serial == self->listSerial_) self->handleList(mode, reply);
      },
      [self, mode, serial](const WebError &error) {
        if (self && serial == self->listSerial_) self->handleListFailure(mode, error.description());
      });
  if (mode == ListMode::More) ui::OverlayHud::hideOn(view(), true);
}

void WXViewController::finishRequest(ListMode mode) {
  listRunning_ = false;
  ui::OverlayHud::hideOn(view(), true);
  setTitleTouches(true);
  if (!mainTable_) return;
  if (mode == ListMode::More)
    PullRefresh::endPullUp(mainTable_);
  else
    PullRefresh::endPullDown(mainTable_);
}

QList<WFMessageBodyPtr> WXViewController::modelsOf(const QVariantList &records) const {
  QList<WFMessageBodyPtr> out;
  const QString me = SessionStore::memberId();
  const QString host = HostConfig::apiHost();
  for (const QVariant &v : records) {
    const QVariantMap record = v.toMap();
    const QVariant head = record.value(QStringLiteral("HeadImg"));
    if (!Value::isNull(head) && !Value::isMissing(head))
      NSStringNow::saveUserImgURL(head, Value::str(record.value(QStringLiteral("fbz_ID"))));
    out << StatusPostItem::messageBody(record, me, host);
  }
  return out;
}

void WXViewController::handleList(ListMode mode, const QVariant &reply) {
  const QVariantMap map = reply.toMap();
  finishRequest(mode);
  if (Value::longLongValue(map.value(QStringLiteral("Result"))) < 1) {
    if (mode == ListMode::Refresh) pageIndex_ = pageBeforeRefresh_;
    UIAlertControllerShow::showWithMessage(kFeedFetchFailed, this, [] {});
    return;
  }
  QVariantList records;
  for (const QVariant &v : map.value(QStringLiteral("Data")).toList())
    if (Value::isMap(v)) records << v;
  if (mode == ListMode::More) {
    if (records.isEmpty()) return showHint(QStringLiteral("没有更多数据了"));
    ++pageIndex_;
    dataSource_.append(records);
    const QList<WFMessageBodyPtr> models = modelsOf(records);
    contentDataSource_.append(models);
    calculateHeight(models);
    return;
  }
  dataSource_ = records;
  contentDataSource_.clear();
  tableDataSource_.clear();
  if (records.isEmpty()) {
    if (mode == ListMode::Refresh) pageIndex_ = 2;
    showHint(QStringLiteral("没有数据"));
    if (mainTable_) mainTable_->reloadData();
    return;
  }
  pageIndex_ = 2;
  contentDataSource_ = modelsOf(records);
  initTableview();
  calculateHeight(contentDataSource_);
}

void WXViewController::handleListFailure(ListMode mode, const QString &error) {
  finishRequest(mode);
  if (mode == ListMode::Refresh) pageIndex_ = pageBeforeRefresh_;
  const QString text = mode == ListMode::First ? error
                       : mode == ListMode::Refresh ? QStringLiteral("刷新失败")
                                                   : QStringLiteral("加载失败");
  UIAlertControllerShow::showWithMessage(text, this, [] {});
}

void WXViewController::calculateHeight(const QList<WFMessageBodyPtr> &models) {
  const double w = ui::Screen::width();
  for (const WFMessageBodyPtr &m : models) {
    YMTextData data;
    data.setMessageBody(m);
    data.shuoshuoHeight = data.calculateShuoshuoHeightWithWidth(w, false);
    data.unFoldShuoHeight = data.calculateShuoshuoHeightWithWidth(w, true);
    data.replyHeight = data.calculateReplyHeightWithWidth(w);
    data.favourHeight = data.calculateFavourHeightWithWidth(w);
    tableDataSource_.append(data);
  }
  ui::OverlayHud::hideOn(view(), true);
  if (dataSource_.size() == tableDataSource_.size() && mainTable_) mainTable_->reloadData();
}

void WXViewController::initTableview() {
  if (mainTable_ || contentDataSource_.isEmpty()) return;
  auto *table = new ui::TableView(ui::TableView::Style::Plain, view());
  const double w = ui::Screen::width();
  if (type_ == kSearchFeed && searchView_) {
    const int top = searchView_->geometry().bottom() + 1 + 2;
    table->setGeometry(0, top, int(w), int(ui::Screen::height() - 25 * w / 320 - 4 - 64));
  } else {
    table->setGeometry(view()->rect());
  }
  table->setDataSource(this);
  table->setDelegate(this);
  table->setTableFooterView(new QWidget);
  QPointer<WXViewController> self(this);
  PullRefresh::addPullDown(table, [self] {
    if (self) self->tableviewRefeshData();
  });
  PullRefresh::addPullUp(table, [self] {
    if (self) self->tableViewLoadMoreData();
  });
  if (title() == kFeedFriendsTitle)
    table->setSeparatorColor(QColor(12, 176, 50));
  else if (title() == kFeedCircleTitle)
    table->setSeparatorColor(QColor(52, 141, 185));
  table->show();
  mainTable_ = table;
  if (searchView_) searchView_->raise();
}

void WXViewController::tableviewRefeshData() {
  OverlayHudAdd::showWithMessage(kFeedLoading, view());
  requestDic_.insert(QStringLiteral("PageIndex"), QStringLiteral("1"));
  sendList(ListMode::Refresh);
}

void WXViewController::tableViewLoadMoreData() {
  // One list request at a time: a page asked for during a refresh would
  // land on the wrong list.
  if (listRunning_) {
    if (mainTable_) PullRefresh::endPullUp(mainTable_);
    return;
  }
  sendList(ListMode::More);
}

QString WXViewController::getZandPLNumberStr(const QVariantMap &record) const {
  const qint64 likes = StatusPostItem::jsonList(record.value(QStringLiteral("yl0"))).size();
  const qint64 comments = StatusPostItem::jsonList(record.value(QStringLiteral("yl9"))).size();
  const qint64 dislikes = StatusPostItem::despise(record);
  bool shown;
  if (type_ == kMemberFeed)
    shown = cruid_ == SessionStore::memberId() && dislikes >= 1;
  else
    shown = dislikes >= 5;
  if (shown) return QStringLiteral("赞:%1 | 评论:%2 | 踩:%3").arg(likes).arg(comments).arg(dislikes);
  return QStringLiteral("赞:%1 | 评论:%2").arg(likes).arg(comments);
}

double WXViewController::rowHeight(const YMTextData &d) {
  return d.replyHeight + 70 + d.showImageHeight + 20 + (d.islessLimit ? 0 : 30) +
         (d.foldOrNot ? d.shuoshuoHeight : d.unFoldShuoHeight) + 30 + d.favourHeight + (d.favourHeight == 0 ? 30 : 8);
}

int WXViewController::detailTypeForRow(int row) const {
  const QVariantMap r = dataSource_.value(row).toMap();
  if (ownId(r.value(QStringLiteral("fbz_ID")))) return 3;
  switch (type_) {
    case kCircleFriendsFeed:
      return 1;
    case kFollowedFeed:
      return 2;
    case kFollowedMemberFeed:
      return 1;
    default:
      return Value::longLongValue(r.value(QStringLiteral("qxState"))) == 1 ? 1 : 0;
  }
}

void WXViewController::addStateViewController() {
  if (!ProfileCompletionGate::check(this)) return;
  ui::OverlayHud::hideOn(view(), true);
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  AddStateViewController *page = AddStateViewController::initWithisAll(true);
  if (type_ == kCircleFriendsFeed) {
    page->setPublishType(0);
    page->setIsAll(true);
  } else {
    page->setIsAll(false);
    page->setPublishType(1);
  }
  nav->pushViewController(page, true);
}

void WXViewController::searchBarPressed() {
  if (ui::NavigationController *nav = navigationController())
    nav->pushViewController(initWithWXControllerType(kSearchFeed, SessionStore::memberId()), true);
}

void WXViewController::doneButtonPressedWithValue(const QString &text) {
  if (text.isEmpty()) return showHint(QStringLiteral("请输入关键字"));
  pageIndex_ = 1;
  requestDic_ = getPragma();
  requestDic_.insert(QStringLiteral("search"), text);
  if (!mainTable_)
    initData();
  else
    tableviewRefeshData();
}

void WXViewController::selectButtonAction() {
  if (selectMenuView_) return closeMenu({});
  QStringList titles{kFeedTimeOrder, kFeedHeatOrder};
  if (LoginManager::sharedManager()->isOver()) titles << kFeedFollowed;
  auto *menu = new RkSelectMenuView(titles, keyWord_, view());
  menu->setDelegate(this);
  const QRect full(0, 0, view()->width(), view()->height());
  menu->setGeometry(0, 0, full.width(), 0);
  menu->show();
  menu->raise();
  ui::ViewAnimator::animateFrame(menu, full, 0.5);
  if (auto *arrow = static_cast<FeedArrowView *>(selectedImgView_.data())) {
    arrow->angle += 180;
    arrow->update();
  }
  selectMenuView_ = menu;
}

void WXViewController::imgAction() { selectButtonAction(); }

void WXViewController::closeMenu(std::function<void()> done) {
  QPointer<RkSelectMenuView> menu = selectMenuView_;
  if (!menu) return;
  if (auto *arrow = static_cast<FeedArrowView *>(selectedImgView_.data())) {
    arrow->angle += 180;
    arrow->update();
  }
  if (menu->tableView()) menu->tableView()->hide();
  QPointer<WXViewController> self(this);
  ui::ViewAnimator::animateFrame(menu, QRect(0, 0, int(ui::Screen::width()), 0), 0.5, [self, menu, done] {
    if (menu) menu->deleteLater();
    if (self && self->selectMenuView_ == menu) self->selectMenuView_ = nullptr;
    if (done) done();
  });
}

void WXViewController::cellDidSelectedWithIndex(int, const QString &keyWord) {
  QPointer<WXViewController> self(this);
  closeMenu([self, keyWord] {
    if (!self || keyWord == self->keyWord_) return;
    self->keyWord_ = keyWord;
    if (keyWord == kFeedFollowed) {
      self->type_ = kFollowedFeed;
      self->setTitle(kFeedFollowed);
    } else {
      self->type_ = kCircleFriendsFeed;
      self->setTitle(kFeedCircleTitle);
    }
    if (self->selectedButton_) self->selectedButton_->setText(self->title());
    self->tableviewRefeshData();
  });
}

void WXViewController::celldidCancelSelect() { closeMenu({}); }

void WXViewController::shouldRefreshWithData(const QVariantMap &record) {
  if (selectedRow_ < 0 || selectedRow_ >= dataSource_.size()) return;
  dataSource_[selectedRow_] = record;
  if (mainTable_) mainTable_->reloadData();
}

int WXViewController::numberOfRowsInSection(ui::TableView *, int) { return int(tableDataSource_.size()); }

ui::TableViewCell *WXViewController::cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  // Interim row until the feed cell arrives: poster, text and counter line.
  static const QString kId = QStringLiteral("ILTableViewCell");
  ui::TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(kId);
  if (!cell) cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Subtitle, kId);
  const int row = indexPath.row;
  if (row < 0 || row >= tableDataSource_.size()) return cell;
  const YMTextData &d = tableDataSource_.at(row);
  const WFMessageBodyPtr body = d.messageBody();
  cell->textLabel()->setTextFormat(Qt::PlainText);
  cell->detailTextLabel()->setTextFormat(Qt::PlainText);
  cell->detailTextLabel()->setWordWrap(true);
  cell->textLabel()->setText(body ? body->posterName + QStringLiteral("  ") + body->posterIntro : QString());
  cell->detailTextLabel()->setText(d.showShuoShuo + QStringLiteral("\n") +
                                   getZandPLNumberStr(dataSource_.value(row).toMap()));
  return cell;
}

double WXViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
  if (indexPath.row < 0 || indexPath.row >= tableDataSource_.size()) return 0;
  return rowHeight(tableDataSource_.at(indexPath.row));
}

void WXViewController::pushDetail(int row, int type, bool pl) {
  selectedRow_ = row;
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  WXViewDetailController *page =
      WXViewDetailController::initWithID(Value::str(dataSource_.value(row).toMap().value(QStringLiteral("ID"))), type, pl);
  page->setDelegate(this);
  nav->pushViewController(page, true);
}

void WXViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row < 0 || indexPath.row >= dataSource_.size()) return;
  if (!ProfileCompletionGate::check(this)) return;
  pushDetail(indexPath.row, detailTypeForRow(indexPath.row), false);
}
