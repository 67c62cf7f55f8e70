#include "WXViewController.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTransform>

#include "AddStateViewController.h"
#include "FollowedIdList.h"
#include "JsonText.h"
#include "MessageReadManager.h"
#include "PageOpener.h"
#include "Pasteboard.h"
#include "StatusPostRequests.h"
#include "WFActionSheet.h"
#include "WFPopView.h"
#include "YMButton.h"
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
#include "StatusPostPages.h"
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

WXViewController::WXViewController(QObject *parent)
    : BaseRootViewController(parent),
      contentDataSource_(&dataSource_,
                         [](const QVariantMap &record) {
                           return StatusPostItem::messageBody(record, SessionStore::memberId(), HostConfig::apiHost());
                         }),
      tableDataSource_(&contentDataSource_, &WXViewController::rowHeight) {
  setHidesBottomBarWhenPushed(true);
}

WXViewController::~WXViewController() {
  // The comment bar goes with the page, before the page's own parts.
  delete replyView_.data();
  NotificationCenter::defaultCenter().removeObserver(this);
  // The pop-up leaves the table when it closes; the screen owns it.
  if (operationView_ && !operationView_->parent()) delete operationView_.data();
}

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
      // The search loads nothing until a keyword is entered.
      if (!self || (self->type_ == kSearchFeed && !self->requestDic_.contains(QStringLiteral("search")))) return;
      self->tableviewRefeshData();
    });

  auto add = [self] {
    if (self) self->addStateViewController();
  };
  if (type_ == kCircleFriendsFeed) {
    // "+" at the edge; the search sits at the right end of the title view,
    // just left of it (the bar holds one item a side).
    navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(ui::BarButtonItem::SystemItem::Add, add));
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
    const int w = int(ui::Screen::width());
    // Centred on the bar, so the title button stays in its middle.
    const int boxWidth = qMax(160, w - 2 * 54);
    auto *titleBox = new QWidget;
    titleBox->setFixedSize(boxWidth, 30);
    selectedButton_ = new QPushButton(title(), titleBox);
    selectedButton_->setFlat(true);
    selectedButton_->setGeometry(boxWidth / 2 - 40, 0, 80, 30);
    selectedButton_->setStyleSheet(
        QStringLiteral("font-size: 17px; font-weight: bold; border: none; color: white; background: transparent;"));
    auto *search = new QPushButton(titleBox);
    search->setObjectName(QStringLiteral("shoushuo"));
    search->setFlat(true);
    search->setGeometry(boxWidth - 30, 0, 30, 30);
    search->setIconSize(QSize(22, 22));
    search->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    search->setIcon(QIcon(QPixmap::fromImage(ui::Image::named(QStringLiteral("shoushuo"), QSize(44, 44)))));
    QObject::connect(search, &QPushButton::clicked, this, [self] {
      if (self) self->searchBarPressed();
    });
    QObject::connect(selectedButton_, &QPushButton::clicked, this, [self] {
      if (self) self->selectButtonAction();
    });
    auto *arrow = new FeedArrowView(titleBox);
    arrow->setGeometry(boxWidth / 2 + 40 - 6, 15 - 3, 12, 7);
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
  const QList<WFMessageBodyPtr> models = modelsOf(records);
  contentDataSource_ = models;
  initTableview();
  calculateHeight(models);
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
  if (!ProfileCompletionGate::check(gatePresenter())) return;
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
  // The post's own row: after a refresh or another order the row it was
  // opened from may hold another post.
  const int row = rowOfPost(Value::text(record.value(QStringLiteral("ID"))));
  if (row < 0) return;
  dataSource_[row] = record;
  if (mainTable_) mainTable_->reloadData();
}

int WXViewController::numberOfRowsInSection(ui::TableView *, int) { return int(tableDataSource_.size()); }

ui::TableViewCell *WXViewController::cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  auto *cell = static_cast<YMTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(YMTableViewCell::kReuseIdentifier));
  if (!cell)
    cell = YMTableViewCell::initWithStyle(ui::TableViewCell::CellStyle::Default, YMTableViewCell::kReuseIdentifier,
                                          QStringLiteral("1"));
  const int row = indexPath.row;
  if (row < 0 || row >= dataSource_.size()) return cell;
  const QVariantMap r = dataSource_.at(row).toMap();
  cell->setOutSideStringForLabel(getZandPLNumberStr(r));
  cell->address()->setText(Value::text(r.value(QStringLiteral("Addresss"))));
  cell->setStamp(row);
  cell->replyBtn()->setAppendIndexPath(indexPath);
  cell->replyBtn()->disconnect(this);
  QPointer<WXViewController> self(this);
  QPointer<YMButton> button = cell->replyBtn();
  QObject::connect(cell->replyBtn(), &ui::Button::touchUpInside, this, [self, button] {
    if (self && button) self->replyAction(button);
  });
  cell->setDelegate(this);
  if (!tableDataSource_.isEmpty() && row < tableDataSource_.size()) cell->setYMViewWith(tableDataSource_.at(row));

  // Badges: sex, credit points, the verified mark, medals.
  const QVariant sex = r.value(QStringLiteral("yl11"));
  const bool male = Value::isNull(sex) || Value::isMissing(sex) || Value::longLongValue(sex) == 1;
  const QVariantMap outer = JsonText::parseText(Value::text(r.value(QStringLiteral("yl7")))).toMap();
  const QVariantMap inner = JsonText::parseText(Value::text(outer.value(QStringLiteral("a")))).toMap();
  const QStringList badges{male ? QStringLiteral("nan") : QStringLiteral("nv"),
                           Value::longLongValue(inner.value(QStringLiteral("ybp_tj_total"))) >= 600
                               ? QStringLiteral("xinliang")
                               : QStringLiteral("xinhui"),
                           QStringLiteral("shen"),
                           Value::longLongValue(outer.value(QStringLiteral("goldMedalNum"))) >= 1
                               ? QStringLiteral("jinpai")
                               : QStringLiteral("yinpai")};
  for (int i = 0; i < badges.size(); ++i) {
    cell->button(i)->setBackgroundImage(ui::Image::named(badges.at(i)), ui::Button::State::Normal, 0, 0);
    cell->button(i)->setProperty("imageName", badges.at(i));
  }

  ui::Button *follow = cell->attentionButton();
  const bool followable = (type_ == kCircleFriendsFeed || type_ == kFollowedFeed || type_ == kSearchFeed) &&
                          !ownId(r.value(QStringLiteral("fbz_ID")));
  follow->setHidden(!followable);
  follow->setSelected(dealCellAttentionButtonSelectedWithCRUID(Value::text(r.value(QStringLiteral("fbz_ID"))),
                                                              r.value(QStringLiteral("yl14"))));

  cell->replyImageView()->hide();
  if (cell->favourText()) cell->favourText()->move(cell->favourText()->pos() + QPoint(0, 15));
  cell->favourImage()->move(cell->favourImage()->pos() + QPoint(0, 15));

  QLabel *kindLabel = cell->friendOrNotLabel();
  if (type_ == kMemberFeed) {
    const bool everybody = Value::longLongValue(r.value(QStringLiteral("qxState"))) == 1;
    kindLabel->setText(everybody ? kFeedCircleTitle : kFeedFriendsTitle);
    const QColor c = everybody ? QColor(52, 141, 185) : QColor(12, 176, 50);
    kindLabel->setStyleSheet(
        QStringLiteral("color: rgb(%1,%2,%3); background: transparent;").arg(c.red()).arg(c.green()).arg(c.blue()));
    kindLabel->show();
  } else {
    kindLabel->hide();
  }
  return cell;
}

double WXViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
  if (indexPath.row < 0 || indexPath.row >= tableDataSource_.size()) return 0;
  return tableDataSource_.height(indexPath.row);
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
  // A tap on the avatar, a text, a name or a picture went to that view.
  if (auto *cell = qobject_cast<YMTableViewCell *>(tableView->cellForRowAtIndexPath(indexPath)))
    if (cell->tapTaken()) return;
  if (!ProfileCompletionGate::check(gatePresenter())) return;
  pushDetail(indexPath.row, detailTypeForRow(indexPath.row), false);
}

bool WXViewController::dealCellAttentionButtonSelectedWithCRUID(const QString &cruid, const QVariant &relation) {
  return FollowedIdList::isFollowed(cruid, relation);
}

int WXViewController::rowOfPost(const QString &postId) const {
  return int(dataSource_.rowOfId(postId));
}

void WXViewController::relayoutFavour(int row) {
  YMTextData &y = tableDataSource_[row];
  y.setMessageBody(y.messageBody());
  y.attributedDataFavour.clear();
  const double w = ui::Screen::width();
  // The text folds again.
  y.shuoshuoHeight = y.calculateShuoshuoHeightWithWidth(w, false);
  y.unFoldShuoHeight = y.calculateShuoshuoHeightWithWidth(w, true);
  y.favourHeight = y.calculateFavourHeightWithWidth(w);
}

void WXViewController::addLike() {
  const int row = selectedRow_;
  if (row < 0 || row >= dataSource_.size() || row >= tableDataSource_.size()) return;
  QVariantMap d = dataSource_.at(row).toMap();
  WFMessageBodyPtr m = tableDataSource_.at(row).messageBody();
  if (!m) return;
  const QString postId = Value::text(d.value(QStringLiteral("ID")));
  const QString me = StatusPostRequests::ownId();
  const QString myName = StatusPostRequests::ownName();
  QVariantList likers = StatusPostItem::jsonList(d.value(QStringLiteral("yl0")));
  if (m->isFavour) {
    StatusPostPages::removeLiker(likers, me);
    // One own name goes: another liker of the same name stays.
    const qsizetype at = m->posterFavour.lastIndexOf(myName);
    if (at >= 0) m->posterFavour.removeAt(at);
    const QString back = lastFaver_.take(postId);
    if (!back.isEmpty()) m->posterFavour.prepend(back);
    m->isFavour = false;
    StatusPostRequests::unlike(postId);
  } else {
    likers << QVariantMap{{QStringLiteral("CRUID"), me}, {QStringLiteral("CRUName"), myName}, {QStringLiteral("sState"), QStringLiteral("1")}};
    m->posterFavour << myName;
    if (m->posterFavour.size() > YMTextData::kFeedFavourLimit) lastFaver_.insert(postId, m->posterFavour.takeFirst());
    m->isFavour = true;
    // A like withdraws a dislike, after the like has gone through.
    StatusPostRequests::like(postId, [postId] { StatusPostRequests::despise(postId, false); });
    if (m->isSteped) {
      m->isSteped = false;
      d.insert(QStringLiteral("Despise"), QString::number(qMax<qint64>(0, StatusPostItem::despise(d) - 1)));
    }
  }
  d.insert(QStringLiteral("yl0"), StatusPostPages::likersJson(likers));
  dataSource_[row] = d;
  relayoutFavour(row);
  if (mainTable_) mainTable_->reloadData();
}

void WXViewController::stepAction() {
  const int row = selectedRow_;
  if (row < 0 || row >= dataSource_.size() || row >= tableDataSource_.size()) return;
  const QString postId = Value::text(dataSource_.at(row).toMap().value(QStringLiteral("ID")));
  WFMessageBodyPtr m = tableDataSource_.at(row).messageBody();
  if (!m || postId.isEmpty()) return;
  QPointer<WXViewController> self(this);
  const bool stepping = !m->isSteped;
  StatusPostRequests::despise(postId, stepping, [self, postId, stepping](const QVariant &reply, bool ok) {
    if (!self || !ok || StatusPostPages::despiseRefused(self, reply)) return;
    StatusPostPages::despiseDone(self, stepping);
    // The post as it is listed now: the list may have been refreshed meanwhile.
    const int at = self->rowOfPost(postId);
    if (at < 0 || at >= self->tableDataSource_.size()) return;
    WFMessageBodyPtr body = self->tableDataSource_.at(at).messageBody();
    if (!body) return;
    QVariantMap d = self->dataSource_.at(at).toMap();
    body->isSteped = !body->isSteped;
    const qint64 n = StatusPostItem::despise(d);
    if (body->isSteped) {
      d.insert(QStringLiteral("Despise"), QString::number(n + 1));
      QVariantList likers = StatusPostItem::jsonList(d.value(QStringLiteral("yl0")));
      StatusPostPages::removeLiker(likers, StatusPostRequests::ownId());
      d.insert(QStringLiteral("yl0"), StatusPostPages::likersJson(likers));
    } else {
      d.insert(QStringLiteral("Despise"), QString::number(qMax<qint64>(0, n - 1)));
    }
    self->dataSource_[at] = d;
    if (body->isSteped) {
      if (body->isFavour) {
        const qsizetype own = body->posterFavour.lastIndexOf(StatusPostRequests::ownName());
        if (own >= 0) body->posterFavour.removeAt(own);
      }
      body->isFavour = false;
      StatusPostRequests::unlike(postId);
    }
    self->relayoutFavour(at);
    if (self->mainTable_) self->mainTable_->reloadData();
  });
}

void WXViewController::didDeleteStateWithStamp(int row) {
  if (row < 0 || row >= dataSource_.size()) return;
  const QString postId = Value::text(dataSource_.at(row).toMap().value(QStringLiteral("ID")));
  QPointer<WXViewController> self(this);
  UIAlertControllerShow::showWithMessage(
      QStringLiteral("确定删掉本条动态？"), this,
      [self, postId] {
        if (!self) return;
        self->showHint(QStringLiteral("删除中..."));
        self->view()->setEnabled(false);
        StatusPostRequests::deletePost(postId, [self, postId](const QVariant &reply, bool ok) {
          if (!self) return;
          self->view()->setEnabled(true);
          if (!ok) {
            ui::OverlayHud::hideOn(self->view(), true);
            return self->showHint(QStringLiteral("删除失败"));
          }
          if (Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) < 1) return;
          const int at = self->rowOfPost(postId);
          if (at >= 0) {
            self->dataSource_.removeAt(at);
            if (at < self->contentDataSource_.size()) self->contentDataSource_.removeAt(at);
            if (at < self->tableDataSource_.size()) self->tableDataSource_.removeAt(at);
            if (self->selectedRow_ == at) self->selectedRow_ = -1;
            if (self->mainTable_) self->mainTable_->reloadData();
          }
          self->showHint(QStringLiteral("删除成功"));
          NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("didDeleteState"));
        });
      },
      [] {});
}

WFPopView *WXViewController::operationView() {
  if (!operationView_) {
    operationView_ = WFPopView::initailzerWFOperationView();
    QPointer<WXViewController> self(this);
    operationView_->setDidSelectedOperationCompletion([self](int tag) {
      if (self) self->operationChosen(tag);
    });
  }
  return operationView_;
}

void WXViewController::replyAction(YMButton *button) {
  WFPopView *pop = operationView();
  if (pop->shouldShowed()) return pop->dismiss();
  const int row = button->appendIndexPath().row;
  if (row < 0 || row >= tableDataSource_.size() || !mainTable_) return;
  selectedRow_ = row;
  const YMTextData &y = tableDataSource_.at(row);
  pop->showAtView(mainTable_, StatusPostPages::actionBarAnchor(mainTable_, button), y.hasFavour, y.hasSteped,
                  !ownId(dataSource_.value(row).toMap().value(QStringLiteral("fbz_ID"))));
}

void WXViewController::operationChosen(int tag) {
  if (!ProfileCompletionGate::check(gatePresenter())) return;
  if (tag == 0) replyMessage();
  if (tag == 1) addLike();
  if (tag == 2) stepAction();
}

int WXViewController::textTapDetailType() const {
  if (type_ == kCircleFriendsFeed) return 1;
  if (type_ == kFollowedFeed) return 2;
  return 0;
}

void WXViewController::replyMessage() {
  if (selectedRow_ < 0 || selectedRow_ >= dataSource_.size()) return;
  pushDetail(selectedRow_, textTapDetailType(), true);
}

void WXViewController::TextViewTapedWithIndex(int row) {
  if (row < 0 || row >= dataSource_.size()) return;
  pushDetail(row, textTapDetailType(), false);
}

void WXViewController::userHeaderViewTapedWithIndex(int row) {
  if (row < 0 || row >= dataSource_.size()) return;
  if (ui::NavigationController *nav = navigationController())
    nav->pushViewController(pages::make(pages::MemberDetail{
                                Value::str(dataSource_.at(row).toMap().value(QStringLiteral("fbz_ID")))}),
                            true);
}

void WXViewController::showPeopleWithName(const QString &name, int index, int row) {
  if (index != -1 || row < 0 || row >= dataSource_.size()) return;
  for (const QVariant &v : StatusPostItem::jsonList(dataSource_.at(row).toMap().value(QStringLiteral("yl0")))) {
    const QVariantMap liker = v.toMap();
    if (Value::text(liker.value(QStringLiteral("CRUName"))) != name) continue;
    const QString id = Value::text(liker.value(QStringLiteral("CRUID")));
    if (id.isEmpty()) return;
    if (ui::NavigationController *nav = navigationController())
      nav->pushViewController(pages::make(pages::MemberDetail{id}), true);
    return;
  }
}

QVariantList WXViewController::largePictureURLs(const QStringList &paths, int tapped, int *index) {
  QVariantList out;
  *index = -1;
  const QString host = HostConfig::apiHost();
  for (int i = 0; i < paths.size(); ++i) {
    const QString &path = paths.at(i);
    // "_da" goes before the extension; a path without one is left out.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (dot <= 0 || dot < slash || dot == path.size() - 1) continue;
    const QUrl url(host + path.left(dot) + QStringLiteral("_da") + path.mid(dot));
    if (!url.isValid() || url.scheme().isEmpty()) continue;
    if (i == tapped) *index = int(out.size());
    out << url;
  }
  return out;
}

void WXViewController::showImageViewWithImageViews(const QStringList &paths, int index) {
  int at = -1;
  const QVariantList urls = largePictureURLs(paths, index, &at);
  if (urls.isEmpty()) return;
  MessageReadManager::defaultManager().showBrowserWithImages(urls, qMax(0, at));
}

void WXViewController::attentionButtonPressedWithIndex(int) {
  // The table reloads when the follow has gone through, not inside the
  // press: a reload here refills the pressed cell with another row.
  if (!LoginManager::sharedManager()->isOver()) ProfileCompletionGate::check(gatePresenter());
}

void WXViewController::attentionChangedWithIndex(int, const QString &) {
  // Every row of that poster shows the new state.
  if (mainTable_) mainTable_->reloadData();
}

void WXViewController::changeFoldState(const YMTextData &data, int row) {
  if (operationView_) operationView_->dismiss();
  if (row < 0 || row >= tableDataSource_.size()) return;
  tableDataSource_[row] = data;
  if (mainTable_) mainTable_->reloadData();
}

void WXViewController::longClickRichText(int row, int replyIndex) {
  if (operationView_) operationView_->dismiss();
  if (row < 0 || row >= tableDataSource_.size()) return;
  const QList<WFReplyBody> &replies = tableDataSource_[row].replyDataSource();
  if (replyIndex >= 0 && replyIndex < replies.size()) ui::Pasteboard::general().setString(replies.at(replyIndex).replyInfo);
}

void WXViewController::clickRichText(int row, int replyIndex) {
  if (operationView_) operationView_->dismiss();
  if (row < 0 || row >= tableDataSource_.size()) return;
  const QList<WFReplyBody> &replies = tableDataSource_[row].replyDataSource();
  if (replyIndex < 0 || replyIndex >= replies.size()) return;
  replyIndex_ = replyIndex;
  if (replies.at(replyIndex).replyUser == StatusPostRequests::ownName()) {
    auto *sheet = new WFActionSheet(QStringLiteral("删除评论？"));
    sheet->setActionIndex(row);
    QPointer<WXViewController> self(this);
    QPointer<WFActionSheet> guard(sheet);
    sheet->addAction(ui::AlertAction(QStringLiteral("取消"), ui::AlertAction::Style::Cancel, [self] {
      if (self) self->replyIndex_ = -1;
    }));
    sheet->addAction(ui::AlertAction(QStringLiteral("确定"), ui::AlertAction::Style::Destructive, [self, row] {
      if (!self) return;
      const int line = self->replyIndex_;
      self->replyIndex_ = -1;
      if (row >= self->tableDataSource_.size()) return;
      YMTextData &y = self->tableDataSource_[row];
      if (line < 0 || line >= y.replyDataSource().size()) return;
      y.replyDataSource().removeAt(line);
      y.setMessageBody(y.messageBody());
      // The lines are made anew, not appended to the old ones.
      y.completionReplySource.clear();
      y.attributedDataReply.clear();
      y.replyHeight = y.calculateReplyHeightWithWidth(ui::Screen::width());
      if (self->mainTable_) self->mainTable_->reloadData();
    }));
    presentViewController(sheet, true);
    return;
  }
  if (replyView_) return;
  if (!ProfileCompletionGate::check(gatePresenter())) return;
  const double w = ui::Screen::width();
  replyView_ = YMReplyInputView::initWithFrame(QRect(0, view()->height() - 44, int(w), 44), view());
  replyView_->setDelegate(this);
  replyView_->setReplyTag(row);
  replyView_->setPlaceholder(QStringLiteral("回复%1：").arg(replies.at(replyIndex).replyUser));
  replyView_->show();
}

void WXViewController::YMReplyInputWithReply(const QString &replyText, int appendTag) {
  // Only blanks (U+0020) count as empty: a line break is text.
  if (std::all_of(replyText.begin(), replyText.end(), [](QChar c) { return c == QLatin1Char(' '); }))
    return showHint(QStringLiteral("评论内容不能全为空格"));
  if (replyText.size() > 120) return showHint(QStringLiteral("评论不能超过120字"));
  if (appendTag < 0 || appendTag >= tableDataSource_.size()) return;
  YMTextData &y = tableDataSource_[appendTag];
  WFReplyBody body;
  body.replyUser = StatusPostRequests::ownName();
  body.replyInfo = replyText;
  if (replyIndex_ >= 0 && replyIndex_ < y.replyDataSource().size()) body.repliedUser = y.replyDataSource().at(replyIndex_).replyUser;
  y.replyDataSource().append(body);
  y.setMessageBody(y.messageBody());
  y.completionReplySource.clear();
  y.attributedDataReply.clear();
  y.replyHeight = y.calculateReplyHeightWithWidth(ui::Screen::width());
  if (mainTable_) mainTable_->reloadData();
}

void WXViewController::destorySelf() {
  if (replyView_) replyView_->deleteLater();
  replyView_ = nullptr;
  replyIndex_ = -1;
}

void WXViewController::scrollViewDidScroll(ui::TableView *) {
  if (operationView_) operationView_->dismiss();
}

ui::ViewController *WXViewController::gatePresenter() { return StatusPostPages::gatePresenter(this); }
