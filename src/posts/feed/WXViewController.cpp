#include "WXViewController.h"
#include "BlankText.h"
#include "WXViewControllerKit.h"

#include <QPainter>
#include <QPushButton>

#include "AddStateViewController.h"
#include "MessageReadManager.h"
#include "NavigationItem.h"
#include "PageOpener.h"
#include "BarButtonItem.h"
#include "HostConfig.h"
#include "ImageNamed.h"
#include "LoginManager.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "OverlayHud.h"
#include "OverlayHudAdd.h"
#include "ProfileCompletionGate.h"
#include "SessionStore.h"
#include "StatusPostItem.h"
#include "StatusPostPages.h"
#include "TabBarController.h"
#include "UIAlertControllerShow.h"
#include "Value.h"
#include "ViewAnimator.h"
#include "WFPopView.h"

namespace {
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

// The order title with its arrow in the middle and the search at the right
// end, placed again whenever the navigation bar gives the box another width.
class FeedTitleBox : public QWidget {
 public:
  QPointer<QPushButton> button, search;
  QPointer<QWidget> arrow;
  void place() {
    const int w = width();
    if (button) button->setGeometry(w / 2 - 40, 0, 80, 30);
    if (search) search->setGeometry(w - 30, 0, 30, 30);
    if (arrow) arrow->setGeometry(w / 2 + 40 - 6, 15 - 3, 12, 7);
  }

 protected:
  void resizeEvent(QResizeEvent *) override { place(); }
};

// As wide as the bar leaves between its buttons (the bar narrows it on a
// narrow window); the title button stays in its middle.
int feedTitleWidth(int pageWidth) { return qMax(160, pageWidth - 2 * 54); }
}  // namespace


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
  keyWord_ = WXViewControllerKit::kFeedTimeOrder;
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
    searchView_ = SearchView::initWithFrame(searchFrame(),
                                            QStringLiteral("请输入搜索内容"), view());
    searchView_->setDelegate(this);
    searchView_->show();
    searchView_->searchValue()->setFocus();
  } else {
    initData();
  }
  if (type_ == kCircleFriendsFeed) {
    auto *titleBox = new FeedTitleBox;
    titleBox->resize(feedTitleWidth(view()->width()), 30);
    selectedButton_ = new QPushButton(title(), titleBox);
    selectedButton_->setFlat(true);
    selectedButton_->setStyleSheet(
        QStringLiteral("font-size: 17px; font-weight: bold; border: none; color: white; background: transparent;"));
    auto *search = new QPushButton(titleBox);
    search->setObjectName(QStringLiteral("shoushuo"));
    search->setFlat(true);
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
    arrow->tapped = [self] {
      if (self) self->imgAction();
    };
    selectedImgView_ = arrow;
    titleBox->button = selectedButton_;
    titleBox->search = search;
    titleBox->arrow = arrow;
    titleBox->place();
    navigationItem()->setTitleView(titleBox);
    if (!listRunning_) setTitleTouches(true);
  }
}

QRect WXViewController::searchFrame() {
  const double w = view()->width();
  return QRect(5, 2, int(w - 10), int(25 * w / 320));
}

QRect WXViewController::tableFrame() {
  if (type_ == kSearchFeed && searchView_) {
    const int top = searchView_->geometry().bottom() + 1 + 2;
    return QRect(0, top, view()->width(), qMax(0, view()->height() - top));
  }
  return view()->rect();
}

// The window's size is the member's: the list fills the page at any size,
// and rows measured for another width are measured again for the page's:
// the list asks the rows in sight at once and the rest when idle.
void WXViewController::viewDidLayoutSubviews() {
  // The bar centres its title view but leaves its width to the page.
  if (QWidget *titleBox = type_ == kCircleFriendsFeed ? navigationItem()->titleView() : nullptr)
    titleBox->resize(feedTitleWidth(view()->width()), titleBox->height());
  // A new width, or a new growth at the same width (a window made shorter or taller).
  const bool newWidth = !tableDataSource_.isEmpty() && tableDataSource_.setRowWidth(view()->width());
  if (searchView_) searchView_->setGeometry(searchFrame());
  if (mainTable_) mainTable_->setGeometry(tableFrame());
  if (selectMenuView_) selectMenuView_->setGeometry(view()->rect());
  if (replyView_) replyView_->fitPage(view()->size());
  // The cells in sight still show the rows as laid out for the old size.
  if (newWidth && mainTable_) mainTable_->reloadRowsAtIndexPaths(mainTable_->indexPathsForVisibleRows());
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
  if (isBlankText(text)) return showHint(QStringLiteral("请输入关键字"));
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
  QStringList titles{WXViewControllerKit::kFeedTimeOrder, WXViewControllerKit::kFeedHeatOrder};
  if (LoginManager::sharedManager()->isOver()) titles << WXViewControllerKit::kFeedFollowed;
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
  ui::ViewAnimator::animateFrame(menu, QRect(0, 0, view()->width(), 0), 0.5, [self, menu, done] {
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
    if (keyWord == WXViewControllerKit::kFeedFollowed) {
      self->type_ = kFollowedFeed;
      self->setTitle(WXViewControllerKit::kFeedFollowed);
    } else {
      self->type_ = kCircleFriendsFeed;
      self->setTitle(WXViewControllerKit::kFeedCircleTitle);
    }
    if (self->selectedButton_) self->selectedButton_->setText(self->title());
    self->tableviewRefeshData();
  });
}

void WXViewController::celldidCancelSelect() { closeMenu({}); }

void WXViewController::destorySelf() {
  if (replyView_) replyView_->deleteLater();
  replyView_ = nullptr;
  replyIndex_ = -1;
}

ui::ViewController *WXViewController::gatePresenter() { return StatusPostPages::gatePresenter(this); }
