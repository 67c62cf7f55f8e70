/*
 * Sets up the post page, places its views and moves the comment bar with the keyboard. Loading
 * resets the state, builds the views and only then requests the post. layoutPage() decides where
 * the list, the bar and the report panel go; appearing, resizing, a change of the bar's height and
 * the keyboard notices all end in it. It chooses between the bar's resting and raised frames from
 * keyboardHeight_ and the text view's focus, so both must be up to date before it runs.
 */
#include "CircleShuoShuoDetailAndPLViewController.h"
#include "CircleShuoShuoDetailAndPLViewControllerKit.h"

#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QTextEdit>
#include <algorithm>

#include "BarButtonItem.h"
#include "ImageNamed.h"
#include "NavigationItem.h"
#include "NotificationCenter.h"
#include "PullRefresh.h"
#include "ReportRequest.h"
#include "Screen.h"
#include "SessionStore.h"
#include "TabBarController.h"
#include "Util.h"
#include "Value.h"

const QString CircleShuoShuoDetailAndPLViewController::kHeaderCellId = QStringLiteral("SHUOSHUOHEADERCELL");
const QString CircleShuoShuoDetailAndPLViewController::kImgCellId = QStringLiteral("SHUOSHUOIMGCELL");
const QString CircleShuoShuoDetailAndPLViewController::kMiddleCellId = QStringLiteral("SHUOSHUOMIDDLECELL");
const QString CircleShuoShuoDetailAndPLViewController::kLouCellId = QStringLiteral("LOUPLCELL");
const QString CircleShuoShuoDetailAndPLViewController::kCengCellId = QStringLiteral("CENGPLCELL");
const QString CircleShuoShuoDetailAndPLViewController::kShowAllCellId = QStringLiteral("SHOWALLCELL");
const QString CircleShuoShuoDetailAndPLViewController::kCommentHint = QStringLiteral("评论楼主");
const QString CircleShuoShuoDetailAndPLViewController::kEmptyTextHint = QStringLiteral("说点什么吧!!!");
const QString CircleShuoShuoDetailAndPLViewController::kCommentTooLongHint = QStringLiteral("评论不能超过1500字");

namespace {
const QString kWillShow = QStringLiteral("UIKeyboardWillShowNotification");
const QString kWillHide = QStringLiteral("UIKeyboardWillHideNotification");
}  // namespace

CircleShuoShuoDetailAndPLViewController::CircleShuoShuoDetailAndPLViewController(QObject *parent)
    : BaseRootViewController(parent), report_(this, this) {
  setHidesBottomBarWhenPushed(true);
}

CircleShuoShuoDetailAndPLViewController::~CircleShuoShuoDetailAndPLViewController() {
  // The keyboard observers capture a bare this, so none may outlive the page.
  NotificationCenter::defaultCenter().removeObserver(this);
}

// ---- start-up ----

void CircleShuoShuoDetailAndPLViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
  // The state comes first: addSubViews() makes the report table, which needs the reasons set here.
  initNormalData();
  addSubViews();
  requestCircleShuoShuo(shuoShuoId_);
}

void CircleShuoShuoDetailAndPLViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
  // Pairs with the removal in viewWillDisappear(), so the page hears the keyboard again each time
  // it comes back.
  registerForKeyboardNotifications();
  layoutPage();
}

void CircleShuoShuoDetailAndPLViewController::viewWillDisappear(bool animated) {
  BaseRootViewController::viewWillDisappear(animated);
  // A page under another must not move its bar for the other's keyboard.
  auto &center = NotificationCenter::defaultCenter();
  center.removeObserver(this, kWillShow);
  center.removeObserver(this, kWillHide);
}

void CircleShuoShuoDetailAndPLViewController::initNormalData() {
  sourceDataDic_.clear();
  PLMutableArray_.clear();
  floorHeights_.clear();
  shuoShuoImgUrlArr_.clear();
  shuoShuoImgSizeArr_.clear();
  // No real list is -1 wide, so sizes kept for an earlier width cannot pass as current.
  imgSizesWidth_ = -1;
  isYesOrNo_ = false;
  isAlreadyTopPost_ = false;
  pageIndex_ = 1;
  PLType_ = QStringLiteral("1");
  byDiscussCurid_.clear();
  byDiscussCurname_.clear();
  byPLShuoShuoId_.clear();
  // -1 stands for no selection in both fields, since 0 is a valid section and row.
  selectedSection_ = -1;
  selectedRow_ = -1;
  keyboardHeight_ = 0;
  report_.setReasons(ReportRequest::reasons());
}

void CircleShuoShuoDetailAndPLViewController::addSubViews() {
  setEdgesForExtendedLayout(EdgeBottom);
  setNavigation();
  // The list and the bar start hidden, as the post has not been requested yet.
  shuoShuoTable()->hide();
  circleShuoShuoFooterView()->hide();
  // Called for its side effect: this and the next call create the panel and its dimming view ahead
  // of the first report.
  reportTable();
  backgroundView();
  // Has to follow the bar's creation, because layoutPage() returns at once while there is no bar.
  layoutPage();
}

void CircleShuoShuoDetailAndPLViewController::setNavigation() {
  setTitle(QStringLiteral("帖子详情"));
  // The bar item's action holds the page weakly and does nothing once the page is gone.
  QPointer<CircleShuoShuoDetailAndPLViewController> self(this);
  navigationItem()->setRightBarButtonItem(
      new ui::BarButtonItem(QIcon(QPixmap::fromImage(ui::Image::named(QStringLiteral("sanheng"), QSize(22, 22)))),
                            ui::BarButtonItem::Style::Plain, [self] {
                              if (self) self->barButtonItemPressed();
                            }));
}

// ---- views ----

ui::TableView *CircleShuoShuoDetailAndPLViewController::shuoShuoTable() {
  if (!shuoShuoTable_) {
    shuoShuoTable_ = new ui::TableView(ui::TableView::Style::Plain, view());
    shuoShuoTable_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    shuoShuoTable_->setDataSource(this);
    shuoShuoTable_->setDelegate(this);
    shuoShuoTable_->setTableFooterView(new QWidget);
    QPointer<CircleShuoShuoDetailAndPLViewController> self(this);
    PullRefresh::addPullUp(shuoShuoTable_, [self] {
      if (self) self->requestMorePLByIndexPage();
    });
  }
  return shuoShuoTable_;
}

// Creates the bar on first use. Wherever this code gives the bar a new frame it calls setFrames()
// straight after, and new code that moves the bar should keep that pair.
CircleShuoShuoFooterView *CircleShuoShuoDetailAndPLViewController::circleShuoShuoFooterView() {
  namespace kit = CircleShuoShuoDetailAndPLViewControllerKit;
  if (!circleShuoShuoFooterView_) {
    circleShuoShuoFooterView_ = new CircleShuoShuoFooterView(QRect(), view());
    circleShuoShuoFooterView_->setDelegate(this);
    circleShuoShuoFooterView_->setMaxLength(kCommentMaxLength, kCommentTooLongHint);
    // The list ends above the bar at every height the bar takes.
    QObject::connect(circleShuoShuoFooterView_, &CircleShuoShuoFooterView::heightChanged, this, [this] { layoutPage(); });
    // At creation: its text measured in w - 20 - 40u, on the page's bottom.
    const double w = view()->width(), u = ui::Screen::scaledFor(w);
    // The 20 is added to the text's height, not to its width. With w = 375 and u = 1 the text is
    // measured in 315 points, and a 17-point line gives a bar 37 high.
    const double h = kit::textHeight(circleShuoShuoFooterView_->PLTF()->toPlainText(), 14 * u, w - 20 - 40 * u) + 20;
    circleShuoShuoFooterView_->setGeometry(QRectF(0, view()->height() - h, w, h).toRect());
    circleShuoShuoFooterView_->setFrames();
  }
  return circleShuoShuoFooterView_;
}

ReportTableView *CircleShuoShuoDetailAndPLViewController::reportTable() { return report_.table(); }

BackGroundView *CircleShuoShuoDetailAndPLViewController::backgroundView() { return report_.background(); }

QRect CircleShuoShuoDetailAndPLViewController::reportTableHiddenFrame() { return report_.restFrame(); }

QRect CircleShuoShuoDetailAndPLViewController::reportTableShownFrame() { return report_.shownFrame(); }

// One line of the bar's text in the page's width.
static double footerLineHeight(double w) {
  namespace kit = CircleShuoShuoDetailAndPLViewControllerKit;
  const double u = ui::Screen::scaledFor(w);
  // A single letter stands in for any one-line text, so the result does not depend on what the
  // member has typed.
  return kit::textHeight(QStringLiteral("M"), 14 * u, w - 15 - 40 * u);
}

// Ignores the text in the bar, so a long draft shrinks back to one line at rest. With a 17-point
// line in a view 603 high, the bar is 37 high and its top is at 566.
QRect CircleShuoShuoDetailAndPLViewController::footerRestingFrame() {
  const double w = view()->width();
  const double h = footerLineHeight(w) + 20;
  return QRectF(0, view()->height() - h, w, h).toRect();
}

QRect CircleShuoShuoDetailAndPLViewController::footerRaisedFrame() {
  const double w = view()->width();
  // Editing has emptied the text by now: an empty text still takes a line,
  // or the bar would clip its own text view. A long text scrolls inside the
  // bar, which stops at a few lines.
  const double h = std::max(footerLineHeight(w) + 20, circleShuoShuoFooterView()->fittedHeight(w));
  // With the view 603 high, a keyboard of 258 and a bar of 37, the top is at 308 and the bar's
  // bottom meets the keyboard at 345.
  return QRectF(0, view()->height() - keyboardHeight_ - h, w, h).toRect();
}

void CircleShuoShuoDetailAndPLViewController::viewDidLayoutSubviews() { layoutPage(); }

// From the page's own size: the bar on its bottom, or over the keyboard
// while the member writes; the list above it.
void CircleShuoShuoDetailAndPLViewController::layoutPage() {
  // Reads the member, not the getter, so an early layout pass does not create the bar.
  if (!isViewLoaded() || !circleShuoShuoFooterView_) return;
  // The bar measures its text in its own width: it takes the page's first.
  if (circleShuoShuoFooterView_->width() != view()->width())
    circleShuoShuoFooterView_->resize(view()->width(), circleShuoShuoFooterView_->height());
  // Focus counts as writing even with no keyboard height. The raised frame then still ends on the
  // page's bottom but grows with the text, which the resting frame would not.
  const bool writing = keyboardHeight_ != 0 || circleShuoShuoFooterView_->PLTF()->hasFocus();
  const QRect bar = writing ? footerRaisedFrame() : footerRestingFrame();
  // A bar already in place is left alone, so repeated layout passes do not set its frames again.
  if (circleShuoShuoFooterView_->geometry() != bar) {
    circleShuoShuoFooterView_->setGeometry(bar);
    circleShuoShuoFooterView_->setFrames();
  }
  // The table fills the page above the bar, at rest or grown.
  if (shuoShuoTable_) {
    // The higher of the two tops wins: resting at 566 and raised at 308, the list is 308 high. The
    // qMax below keeps the height from going negative when the keyboard and bar need more room
    // than the page has.
    const int barTop = qMin(footerRestingFrame().top(), circleShuoShuoFooterView_->geometry().top());
    shuoShuoTable_->setGeometry(0, 0, view()->width(), qMax(0, barTop));
  }
  report_.layout();
}

// ---- identity ----

QString CircleShuoShuoDetailAndPLViewController::ownId() const {
  return Value::text(SessionStore::userInfoRecord().value(QStringLiteral("cruID")));
}

QString CircleShuoShuoDetailAndPLViewController::ownName() const {
  return Value::text(SessionStore::userInfoRecord().value(QStringLiteral("sName")));
}

// Ids compare as integers ("007" is 7); no member id matches nothing.
bool CircleShuoShuoDetailAndPLViewController::isOwn(const QVariant &id) const {
  const QString me = ownId();
  // Empty ids are turned away before the comparison, so a missing id is never compared as a
  // number.
  if (me.isEmpty() || Value::text(id).isEmpty()) return false;
  return Value::longLongValue(me) == Value::longLongValue(id);
}

QString CircleShuoShuoDetailAndPLViewController::fbzId() const {
  return Value::text(sourceDataDic_.value(QStringLiteral("fbz_ID")));
}

QVariantMap CircleShuoShuoDetailAndPLViewController::floorAt(int section) const {
  // Floors start at section 3, after three sections of the post's own. With two floors loaded,
  // section 4 gives the second, while sections 2 and 5 give an empty map.
  const int i = section - 3;
  if (i < 0 || i >= PLMutableArray_.size()) return {};
  return PLMutableArray_.at(i).toMap();
}

void CircleShuoShuoDetailAndPLViewController::reloadTable() {
  // Does nothing before the list exists; the first use of shuoShuoTable() creates it.
  if (shuoShuoTable_) shuoShuoTable_->reloadData();
}

// ---- keyboard ----

void CircleShuoShuoDetailAndPLViewController::registerForKeyboardNotifications() {
  auto &center = NotificationCenter::defaultCenter();
  // Dropping the old observers first makes a repeated call harmless; otherwise each notice could
  // be handled twice.
  center.removeObserver(this, kWillShow);
  center.removeObserver(this, kWillHide);
  center.addObserver(this, kWillShow, [this](const Notification &n) { keyboardWasShown(n); });
  center.addObserver(this, kWillHide, [this](const Notification &n) { keyboardWillBeHidden(n); });
}

void CircleShuoShuoDetailAndPLViewController::keyboardWasShown(const Notification &notification) {
  // Only the height of the end frame is used. A notice without that key yields an empty rectangle,
  // hence a height of 0.
  const QRectF end = notification.userInfo.value(QStringLiteral("UIKeyboardFrameEndUserInfoKey")).toRectF();
  // Set before footerRaisedFrame() is called, which subtracts it from the page's height.
  keyboardHeight_ = int(end.height());
  CircleShuoShuoFooterView *bar = circleShuoShuoFooterView();
  bar->setGeometry(footerRaisedFrame());
  bar->setFrames();
  // Keeps the bar above the list, which it overlaps until layoutPage() shortens the list.
  bar->raise();
  layoutPage();
}

void CircleShuoShuoDetailAndPLViewController::keyboardWillBeHidden(const Notification &) {
  CircleShuoShuoFooterView *bar = circleShuoShuoFooterView();
  // Another window (or a context menu) took the focus: the bar keeps its
  // place and its text view its focus for when the member comes back.
  QWidget *window = bar->window();
  if (window && !window->isActiveWindow() && window->focusWidget() == bar->PLTF()) return;
  // The height is zeroed and the focus cleared before layoutPage() runs. Either one left over
  // would count as writing there, and the bar would go back to its raised frame.
  keyboardHeight_ = 0;
  bar->PLTF()->clearFocus();
  bar->setGeometry(footerRestingFrame());
  bar->setFrames();
  layoutPage();
}
