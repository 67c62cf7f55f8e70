#include "CircleShuoShuoDetailAndPLViewController.h"

#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QTextEdit>
#include <algorithm>

#include "ApiRequestHandle.h"
#include "BarButtonItem.h"
#include "CircleCellKit.h"
#include "Dispatch.h"
#include "ImageNamed.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NotificationCenter.h"
#include "PageOpener.h"
#include "PullRefresh.h"
#include "ReportRequest.h"
#include "Screen.h"
#include "SeenPostCache.h"
#include "SessionStore.h"
#include "ShowAllCell.h"
#include "ShuoShuoImgsCell.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "Util.h"
#include "Value.h"
#include "ViewAnimator.h"

const QString CircleShuoShuoDetailAndPLViewController::kHeaderCellId = QStringLiteral("SHUOSHUOHEADERCELL");
const QString CircleShuoShuoDetailAndPLViewController::kImgCellId = QStringLiteral("SHUOSHUOIMGCELL");
const QString CircleShuoShuoDetailAndPLViewController::kMiddleCellId = QStringLiteral("SHUOSHUOMIDDLECELL");
const QString CircleShuoShuoDetailAndPLViewController::kLouCellId = QStringLiteral("LOUPLCELL");
const QString CircleShuoShuoDetailAndPLViewController::kCengCellId = QStringLiteral("CENGPLCELL");
const QString CircleShuoShuoDetailAndPLViewController::kShowAllCellId = QStringLiteral("SHOWALLCELL");
const QString CircleShuoShuoDetailAndPLViewController::kCommentHint = QStringLiteral("评论楼主");
const QString CircleShuoShuoDetailAndPLViewController::kEmptyTextHint = QStringLiteral("说点什么吧!!!");

namespace {
const QString kLoadPath = QStringLiteral("API/GetSincerityRingByID");
const QString kPagesPath = QStringLiteral("/API/GetSincerityRingByID_GetPages");
const QString kLikePath = QStringLiteral("/API/AddSincerityRingZan");
const QString kUnlikePath = QStringLiteral("/API/DeleteSincerityRingZan");
const QString kCommentPath = QStringLiteral("API/AddSincerityRing_discuss");
const QString kDeleteCommentPath = QStringLiteral("/API/DeleteSincerityRing_discuss");
const QString kPinPath = QStringLiteral("/API/SettingsMyCircleTop");
const QString kWillShow = QStringLiteral("UIKeyboardWillShowNotification");
const QString kWillHide = QStringLiteral("UIKeyboardWillHideNotification");
constexpr int kPostGone = -300;
constexpr double kReportSlideSeconds = 0.5;

double detailU() { return ui::Screen::width() / 320; }

double textHeight(const QVariant &text, double fontSize, double width) {
  return Util::sizeWithString(text, QSizeF(width, 1e7), CircleCellKit::font(fontSize)).height();
}

QVariantList detailRecords(const QVariant &list) {
  QVariantList out;
  for (const QVariant &v : list.toList())
    if (Value::isMap(v)) out.append(v);
  return out;
}

// A floor as the page keeps it: its replies a list of records and folded.
QVariantMap keptFloor(const QVariantMap &received) {
  QVariantMap floor = received;
  floor.insert(QStringLiteral("zipl"), detailRecords(received.value(QStringLiteral("zipl"))));
  floor.insert(QStringLiteral("showAllPL"), 0);
  return floor;
}

QVariantList repliesOf(const QVariantMap &floor) { return floor.value(QStringLiteral("zipl")).toList(); }
bool isFolded(const QVariantMap &floor) { return Value::intValue(floor.value(QStringLiteral("showAllPL"))) == 0; }
}  // namespace

CircleShuoShuoDetailAndPLViewController::CircleShuoShuoDetailAndPLViewController(QObject *parent)
    : BaseRootViewController(parent) {
  setHidesBottomBarWhenPushed(true);
}

CircleShuoShuoDetailAndPLViewController::~CircleShuoShuoDetailAndPLViewController() {
  NotificationCenter::defaultCenter().removeObserver(this);
}

// ---- start-up ----

void CircleShuoShuoDetailAndPLViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
  initNormalData();
  addSubViews();
  requestCircleShuoShuo(shuoShuoId_);
}

void CircleShuoShuoDetailAndPLViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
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
  isYesOrNo_ = false;
  isAlreadyTopPost_ = false;
  pageIndex_ = 1;
  PLType_ = QStringLiteral("1");
  byDiscussCurid_.clear();
  byDiscussCurname_.clear();
  byPLShuoShuoId_.clear();
  selectedSection_ = -1;
  selectedRow_ = -1;
  keyboardHeight_ = 0;
  bodyArray_ = ReportRequest::reasons();
}

void CircleShuoShuoDetailAndPLViewController::addSubViews() {
  setEdgesForExtendedLayout(EdgeBottom);
  setNavigation();
  shuoShuoTable()->hide();
  circleShuoShuoFooterView()->hide();
  reportTable();
  backgroundView();
  view()->installEventFilter(this);
  layoutPage();
}

void CircleShuoShuoDetailAndPLViewController::setNavigation() {
  setTitle(QStringLiteral("帖子详情"));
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

CircleShuoShuoFooterView *CircleShuoShuoDetailAndPLViewController::circleShuoShuoFooterView() {
  if (!circleShuoShuoFooterView_) {
    circleShuoShuoFooterView_ = new CircleShuoShuoFooterView(QRect(), view());
    circleShuoShuoFooterView_->setDelegate(this);
    // At creation: its text measured in w - 20 - 40u, on the page's bottom.
    const double u = detailU(), w = ui::Screen::width();
    const double h = textHeight(circleShuoShuoFooterView_->PLTF()->toPlainText(), 14 * u, w - 20 - 40 * u) + 20;
    circleShuoShuoFooterView_->setGeometry(QRectF(0, view()->height() - h, w, h).toRect());
    circleShuoShuoFooterView_->setFrames();
  }
  return circleShuoShuoFooterView_;
}

ReportTableView *CircleShuoShuoDetailAndPLViewController::reportTable() {
  if (!reportTable_) {
    reportTable_ = ReportTableView::initWithFrame(reportTableHiddenFrame(), ui::TableView::Style::Plain, view());
    reportTable_->setScrollEnabled(false);
    reportTable_->setTitleString(QStringLiteral("选择举报类型"));
    reportTable_->setBodyArray(bodyArray_);
    reportTable_->setReportDelegate(this);
  }
  return reportTable_;
}

BackGroundView *CircleShuoShuoDetailAndPLViewController::backgroundView() {
  if (!backgroundView_) {
    backgroundView_ = BackGroundView::initWithFrame(view()->rect(), view());
    backgroundView_->hide();
  }
  return backgroundView_;
}

QRect CircleShuoShuoDetailAndPLViewController::reportTableHiddenFrame() {
  const double h = ReportTableView::naturalHeight(int(bodyArray_.size()));
  return QRectF(10, view()->height(), ui::Screen::width() - 20, h).toRect();
}

QRect CircleShuoShuoDetailAndPLViewController::reportTableShownFrame() {
  QRect frame = reportTableHiddenFrame();
  frame.moveTop(view()->height() - frame.height());
  return frame;
}

QRect CircleShuoShuoDetailAndPLViewController::footerRestingFrame() {
  const double u = detailU(), w = ui::Screen::width();
  const double h = textHeight(QStringLiteral("M"), 14 * u, w - 15 - 40 * u) + 20;
  return QRectF(0, view()->height() - h, w, h).toRect();
}

bool CircleShuoShuoDetailAndPLViewController::eventFilter(QObject *watched, QEvent *event) {
  if (watched == view() && event->type() == QEvent::Resize) layoutPage();
  return BaseRootViewController::eventFilter(watched, event);
}

// The page's size is known once it stands in its navigation controller.
void CircleShuoShuoDetailAndPLViewController::layoutPage() {
  if (!isViewLoaded() || !circleShuoShuoFooterView_) return;
  if (keyboardHeight_ == 0 && !circleShuoShuoFooterView_->PLTF()->hasFocus()) {
    circleShuoShuoFooterView_->setGeometry(footerRestingFrame());
    circleShuoShuoFooterView_->setFrames();
  }
  // The table fills the page behind the bar.
  if (shuoShuoTable_)
    shuoShuoTable_->setGeometry(0, 0, view()->width(), view()->height() - footerRestingFrame().height());
  if (backgroundView_) backgroundView_->setGeometry(view()->rect());
  if (reportTable_ && !reportShown_) reportTable_->setGeometry(reportTableHiddenFrame());
  if (reportTable_ && reportShown_) reportTable_->setGeometry(reportTableShownFrame());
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
  if (me.isEmpty() || Value::text(id).isEmpty()) return false;
  return Value::longLongValue(me) == Value::longLongValue(id);
}

QString CircleShuoShuoDetailAndPLViewController::fbzId() const {
  return Value::text(sourceDataDic_.value(QStringLiteral("fbz_ID")));
}

QVariantMap CircleShuoShuoDetailAndPLViewController::floorAt(int section) const {
  const int i = section - 3;
  if (i < 0 || i >= PLMutableArray_.size()) return {};
  return PLMutableArray_.at(i).toMap();
}

void CircleShuoShuoDetailAndPLViewController::reloadTable() {
  if (shuoShuoTable_) shuoShuoTable_->reloadData();
}

// ---- loading and paging ----

void CircleShuoShuoDetailAndPLViewController::requestCircleShuoShuo(const QString &shuoShuoId) {
  const QVariantMap para{{QStringLiteral("id"), shuoShuoId}, {QStringLiteral("cruid"), ownId()}};
  QPointer<CircleShuoShuoDetailAndPLViewController> self(this);
  HTTPRequest()->requestWithURL(kLoadPath, para, ApiRequestHandle::POST, QString(), QStringLiteral("加载中..."),
                                QString(), [self](const QVariant &reply, bool) {
                                  if (self) self->handleLoad(reply);
                                });
}

void CircleShuoShuoDetailAndPLViewController::handleLoad(const QVariant &reply) {
  shuoShuoTable()->show();
  circleShuoShuoFooterView()->show();
  circleShuoShuoFooterView()->raise();
  const QVariantMap r = reply.toMap();
  const qint64 result = Value::longLongValue(r.value(QStringLiteral("Result")));
  if (result == 1 && Value::isMap(r.value(QStringLiteral("Data")))) {
    sourceDataDic_ = r.value(QStringLiteral("Data")).toMap();
    const QVariant top = sourceDataDic_.value(QStringLiteral("yl4"));
    isAlreadyTopPost_ = !Value::isMissing(top) && !Value::isNull(top) && Value::longLongValue(top) == 1;
    PLMutableArray_.clear();
    floorHeights_.clear();
    appendFloors(detailRecords(sourceDataDic_.value(QStringLiteral("discuss"))));
    if (!PLMutableArray_.isEmpty()) ++pageIndex_;
    const QVariant imgs = sourceDataDic_.value(QStringLiteral("Imgs"));
    shuoShuoImgUrlArr_ = Util::getImageUrl(imgs);
    shuoShuoImgSizeArr_ = Util::getImageSize(imgs);
    // The like state goes in before the rows are filled, so the middle row
    // shows it at once.
    isYesOrNo_ = Value::boolValue(sourceDataDic_.value(QStringLiteral("IsCurrentZan")));
    reloadTable();
    return;
  }
  if (result == kPostGone) {
    shuoShuoTable()->hide();
    circleShuoShuoFooterView()->hide();
    showHint(QStringLiteral("帖子已被删除"));
    QPointer<CircleShuoShuoDetailAndPLViewController> self(this);
    Dispatch::after(1.0, this, [self] {
      if (!self) return;
      ui::NavigationController *nav = self->navigationController();
      if (nav && nav->topViewController() == self) nav->popViewController(true);
    });
    return;
  }
  // Anything else: the page shows what it holds.
  reloadTable();
}

void CircleShuoShuoDetailAndPLViewController::requestMorePLByIndexPage() {
  const QVariantMap para{{QStringLiteral("id"), shuoShuoId_},
                         {QStringLiteral("cruid"), ownId()},
                         {QStringLiteral("pageIndex"), QString::number(pageIndex_)}};
  QPointer<CircleShuoShuoDetailAndPLViewController> self(this);
  HTTPRequest()->requestWithURL(kPagesPath, para, ApiRequestHandle::POST, QString(), QString(), QString(),
                                [self](const QVariant &reply, bool) {
                                  if (self) self->handleMoreFloors(reply);
                                });
}

void CircleShuoShuoDetailAndPLViewController::handleMoreFloors(const QVariant &reply) {
  PullRefresh::endPullUp(shuoShuoTable_);
  const QVariantMap r = reply.toMap();
  if (Value::longLongValue(r.value(QStringLiteral("Result"))) != 1) return;
  const QVariantList discuss = detailRecords(r.value(QStringLiteral("Data")).toMap().value(QStringLiteral("discuss")));
  if (discuss.isEmpty()) {
    showHint(QStringLiteral("到底了"));
    return;
  }
  ++pageIndex_;
  appendFloors(discuss);
  reloadTable();
}

// Each floor is measured once, when it arrives.
void CircleShuoShuoDetailAndPLViewController::appendFloors(const QVariantList &discuss) {
  for (const QVariant &v : discuss) {
    const QVariantMap floor = keptFloor(v.toMap());
    PLMutableArray_.append(floor);
    floorHeights_.append(measureFloor(floor));
  }
}

CircleShuoShuoDetailAndPLViewController::FloorHeights CircleShuoShuoDetailAndPLViewController::measureFloor(
    const QVariantMap &floor) {
  FloorHeights h;
  h.floor = LouPLCell::heightForFloor(floor);
  ++rowMeasurements_;
  const QString owner = Value::text(floor.value(QStringLiteral("DiscussCRUID")));
  const QString author = fbzId();
  for (const QVariant &reply : repliesOf(floor)) {
    h.replies.append(CengPLCell::heightForReply(reply.toMap(), author, owner));
    ++rowMeasurements_;
  }
  return h;
}

// ---- table ----

int CircleShuoShuoDetailAndPLViewController::numberOfSectionsInTableView(ui::TableView *) {
  return 3 + int(PLMutableArray_.size());
}

int CircleShuoShuoDetailAndPLViewController::numberOfRowsInSection(ui::TableView *, int section) {
  if (section == 0 || section == 2) return 1;
  if (section == 1) return int(shuoShuoImgUrlArr_.size());
  const QVariantMap floor = floorAt(section);
  if (floor.isEmpty()) return 0;
  const int rows = int(repliesOf(floor).size()) + 1;
  return isFolded(floor) ? std::min(rows, kFoldedRows) : rows;
}

bool CircleShuoShuoDetailAndPLViewController::isShowAllRow(const ui::IndexPath &indexPath) const {
  if (indexPath.section < 3 || indexPath.row != kFoldedRows - 1) return false;
  const QVariantMap floor = floorAt(indexPath.section);
  return !floor.isEmpty() && isFolded(floor) && repliesOf(floor).size() + 1 >= kFoldedRows;
}

ui::TableViewCell *CircleShuoShuoDetailAndPLViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                                  const ui::IndexPath &indexPath) {
  using Style = ui::TableViewCell::CellStyle;
  if (indexPath.section == 0) {
    auto *cell = static_cast<ShuoShuoHeaderCell *>(tableView->dequeueReusableCellWithIdentifier(kHeaderCellId));
    if (!cell) cell = ShuoShuoHeaderCell::initWithStyle(Style::Default, kHeaderCellId);
    cell->setDelegate(this);
    cell->setIsManager(isManager_);
    cell->setIsAlreadyTopPost(isAlreadyTopPost_);
    cell->setSourceDataDic(sourceDataDic_);
    return cell;
  }
  if (indexPath.section == 1) {
    auto *cell = static_cast<ShuoShuoImgsCell *>(tableView->dequeueReusableCellWithIdentifier(kImgCellId));
    if (!cell) cell = ShuoShuoImgsCell::initWithStyle(Style::Default, kImgCellId);
    cell->setImgUrl(shuoShuoImgUrlArr_.value(indexPath.row));
    cell->setImgSize(shuoShuoImgSizeArr_.value(indexPath.row));
    return cell;
  }
  if (indexPath.section == 2) {
    auto *cell = static_cast<ShuoShuoMiddleCell *>(tableView->dequeueReusableCellWithIdentifier(kMiddleCellId));
    if (!cell) cell = ShuoShuoMiddleCell::initWithStyle(Style::Default, kMiddleCellId);
    cell->setDelegate(this);
    cell->setSourceDataDic(sourceDataDic_);
    cell->setGiveYesOrNo(isYesOrNo_);
    return cell;
  }
  const QVariantMap floor = floorAt(indexPath.section);
  if (indexPath.row == 0) {
    auto *cell = static_cast<LouPLCell *>(tableView->dequeueReusableCellWithIdentifier(kLouCellId));
    if (!cell) cell = LouPLCell::initWithStyle(Style::Default, kLouCellId);
    cell->setDelegate(this);
    cell->setFloor(indexPath.section - 2);
    cell->setFBZId(fbzId());
    cell->setPerPLDic(floor);
    return cell;
  }
  if (isShowAllRow(indexPath)) {
    auto *cell = static_cast<ShowAllCell *>(tableView->dequeueReusableCellWithIdentifier(kShowAllCellId));
    if (!cell) cell = ShowAllCell::initWithStyle(Style::Default, kShowAllCellId);
    return cell;
  }
  auto *cell = static_cast<CengPLCell *>(tableView->dequeueReusableCellWithIdentifier(kCengCellId));
  if (!cell) cell = CengPLCell::initWithStyle(Style::Default, kCengCellId);
  cell->setFBZId(fbzId());
  cell->setCengOwnerId(Value::text(floor.value(QStringLiteral("DiscussCRUID"))));
  cell->setPerCengPLDic(repliesOf(floor).value(indexPath.row - 1).toMap());
  return cell;
}

double CircleShuoShuoDetailAndPLViewController::heightForRowAtIndexPath(ui::TableView *,
                                                                        const ui::IndexPath &indexPath) {
  const double u = detailU(), w = ui::Screen::width();
  if (indexPath.section == 0) return ShuoShuoHeaderCell::heightForPost(sourceDataDic_);
  if (indexPath.section == 1) return shuoShuoImgSizeArr_.value(indexPath.row).height() + 5;
  if (indexPath.section == 2) {
    const QVariant address = sourceDataDic_.value(QStringLiteral("Addresss"));
    const QVariant shown =
        Value::isMissing(address) || Value::isNull(address) ? QVariant(QStringLiteral("位置未知")) : address;
    return 12 * u + 30 + std::max(12 * u, textHeight(shown, 12 * u, w - 35 - 32 * u));
  }
  if (isShowAllRow(indexPath)) return ShowAllCell::kHeight;
  const int i = indexPath.section - 3;
  if (i < 0 || i >= floorHeights_.size()) return 0;
  const FloorHeights &h = floorHeights_.at(i);
  return indexPath.row == 0 ? h.floor : h.replies.value(indexPath.row - 1);
}

double CircleShuoShuoDetailAndPLViewController::heightForHeaderInSection(ui::TableView *, int) { return 0; }
double CircleShuoShuoDetailAndPLViewController::heightForFooterInSection(ui::TableView *, int) { return 0; }

// ---- comment targets ----

void CircleShuoShuoDetailAndPLViewController::didSelectRowAtIndexPath(ui::TableView *tableView,
                                                                      const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
  if (indexPath.section < 3) return;
  const int i = indexPath.section - 3;
  if (i >= PLMutableArray_.size()) return;
  QVariantMap floor = PLMutableArray_.at(i).toMap();
  if (isShowAllRow(indexPath)) {
    floor.insert(QStringLiteral("showAllPL"), 1);
    PLMutableArray_.replace(i, floor);
    reloadTable();
    return;
  }
  const QVariantMap target =
      indexPath.row == 0 ? floor : repliesOf(floor).value(indexPath.row - 1).toMap();
  if (target.isEmpty()) return;
  selectedRow_ = indexPath.row;
  selectedSection_ = indexPath.section;
  byDiscussCurid_ = Value::text(target.value(QStringLiteral("DiscussCRUID")));
  byDiscussCurname_ = Value::text(target.value(QStringLiteral("DiscussCRUName")));
  byPLShuoShuoId_ = Value::text(target.value(QStringLiteral("ID")));
  PLType_ = QStringLiteral("2");
  circleShuoShuoFooterView()->setPlaceHolder(QStringLiteral("回复%1").arg(byDiscussCurname_));
  circleShuoShuoFooterView()->PLTF()->setFocus();
}

void CircleShuoShuoDetailAndPLViewController::returnToCommentOnPost() {
  selectedRow_ = -1;
  selectedSection_ = -1;
  PLType_ = QStringLiteral("1");
  byDiscussCurid_ = QString("");
  byDiscussCurname_ = QString("");
  byPLShuoShuoId_ = QString("");
  if (circleShuoShuoFooterView_) circleShuoShuoFooterView_->setPlaceHolder(kCommentHint);
}

void CircleShuoShuoDetailAndPLViewController::scrollViewDidScroll(ui::TableView *) {
  if (circleShuoShuoFooterView_) circleShuoShuoFooterView_->PLTF()->clearFocus();
  returnToCommentOnPost();
}

// ---- sending ----

void CircleShuoShuoDetailAndPLViewController::sendPLToBuildOwnerWithString(const QString &text) {
  sendBtnPressedWithString(text);
}

void CircleShuoShuoDetailAndPLViewController::sendBtnPressedWithString(const QString &text) {
  if (text.isEmpty() || text == kCommentHint) {
    showHint(kEmptyTextHint, float(-keyboardHeight_));
    return;
  }
  circleShuoShuoFooterView()->sendBtn()->setEnabled(false);
  const QVariantMap para{{QStringLiteral("srId"), shuoShuoId_},
                         {QStringLiteral("byDiscussCRUID"), byDiscussCurid_},
                         {QStringLiteral("byDiscussCRUName"), byDiscussCurname_},
                         {QStringLiteral("DiscussCRUID"), ownId()},
                         {QStringLiteral("DiscussCRUName"), ownName()},
                         {QStringLiteral("DiscussType"), PLType_},
                         {QStringLiteral("yl1"), byPLShuoShuoId_},
                         {QStringLiteral("discussContent"), text},
                         {QStringLiteral("sState"), QStringLiteral("1")}};
  requestSendPLToCircleShuoShuoWithPara(para);
}

void CircleShuoShuoDetailAndPLViewController::requestSendPLToCircleShuoShuoWithPara(const QVariantMap &para) {
  QPointer<CircleShuoShuoDetailAndPLViewController> self(this);
  // The target is the one the comment was sent for, also when the member
  // taps another row before the answer comes.
  const int section = selectedSection_, row = selectedRow_;
  HTTPRequest()->requestWithURL(
      kCommentPath, para, ApiRequestHandle::POST, QString(), QString(), QString(),
      [self, para, section, row](const QVariant &reply, bool) {
        if (!self) return;
        if (self->circleShuoShuoFooterView_) self->circleShuoShuoFooterView_->sendBtn()->setEnabled(true);
        const QVariantMap r = reply.toMap();
        if (Value::longLongValue(r.value(QStringLiteral("Result"))) != 1) return;
        self->showHint(QStringLiteral("评论成功"));
        QTextEdit *input = self->circleShuoShuoFooterView()->PLTF();
        input->clearFocus();
        input->clear();
        self->changeBaseDataWithIDforPL();

        QVariantMap record{{QStringLiteral("DiscussCRUID"), self->ownId()},
                           {QStringLiteral("DiscussCRUName"), self->ownName()},
                           {QStringLiteral("ID"), r.value(QStringLiteral("Tag"))},
                           {QStringLiteral("createTime"), Util::getCurrentTimeString()},
                           {QStringLiteral("srID"), self->shuoShuoId_},
                           {QStringLiteral("zipl"), QVariantList()},
                           {QStringLiteral("showAllPL"), 0},
                           {QStringLiteral("discussContent"), para.value(QStringLiteral("discussContent"))}};
        const int i = section - 3;
        ui::IndexPath added;  // the new comment's row, shown once the list is redrawn
        if (section == -1 || i < 0 || i >= self->PLMutableArray_.size()) {
          record.insert(QStringLiteral("byDiscussCRUID"), self->sourceDataDic_.value(QStringLiteral("fbz_ID")));
          record.insert(QStringLiteral("byDiscussCRUName"), self->sourceDataDic_.value(QStringLiteral("fbz_Name")));
          self->PLMutableArray_.append(record);
          self->floorHeights_.append(self->measureFloor(record));
          added = ui::IndexPath{int(3 + self->PLMutableArray_.size() - 1), 0};
        } else {
          record.insert(QStringLiteral("byDiscussCRUID"), para.value(QStringLiteral("byDiscussCRUID")));
          record.insert(QStringLiteral("byDiscussCRUName"), para.value(QStringLiteral("byDiscussCRUName")));
          QVariantMap floor = self->PLMutableArray_.at(i).toMap();
          QVariantList replies = repliesOf(floor);
          const qsizetype at = row <= 0 ? replies.size() : std::min<qsizetype>(row, replies.size());
          replies.insert(at, record);
          floor.insert(QStringLiteral("zipl"), replies);
          self->PLMutableArray_.replace(i, floor);
          self->floorHeights_.replace(i, self->measureFloor(floor));
          added = ui::IndexPath{section, int(at) + 1};
        }
        self->reloadTable();
        self->returnToCommentOnPost();
        // What was just added is scrolled into view above the bar (a folded
        // floor's reply: as far down its floor as it shows).
        if (ui::TableView *table = self->shuoShuoTable_) {
          const int rows = table->numberOfRowsInSection(added.section);
          if (rows > 0) {
            added.row = std::min(added.row, rows - 1);
            table->scrollToRowAtIndexPath(added, ui::TableView::ScrollPosition::None);
          }
        }
      });
}

// ---- deleting ----

bool CircleShuoShuoDetailAndPLViewController::canEditRowAtIndexPath(ui::TableView *,
                                                                    const ui::IndexPath &indexPath) {
  if (indexPath.section < 3 || isShowAllRow(indexPath)) return false;
  const QVariantMap floor = floorAt(indexPath.section);
  if (floor.isEmpty()) return false;
  if (isOwn(sourceDataDic_.value(QStringLiteral("fbz_ID")))) return true;
  const QVariantMap comment = indexPath.row == 0 ? floor : repliesOf(floor).value(indexPath.row - 1).toMap();
  return isOwn(comment.value(QStringLiteral("DiscussCRUID")));
}

void CircleShuoShuoDetailAndPLViewController::commitEditingStyle(ui::TableView *tableView,
                                                                 ui::TableViewCell::EditingStyle style,
                                                                 const ui::IndexPath &indexPath) {
  if (style != ui::TableViewCell::EditingStyle::Delete || !canEditRowAtIndexPath(tableView, indexPath)) return;
  const QVariantMap floor = floorAt(indexPath.section);
  const QVariantMap comment = indexPath.row == 0 ? floor : repliesOf(floor).value(indexPath.row - 1).toMap();
  deleteComment(Value::text(comment.value(QStringLiteral("ID"))));
}

void CircleShuoShuoDetailAndPLViewController::deleteComment(const QString &commentId) {
  QPointer<CircleShuoShuoDetailAndPLViewController> self(this);
  HTTPRequest()->requestWithURL(kDeleteCommentPath, {{QStringLiteral("id"), commentId}}, ApiRequestHandle::POST,
                                QString(), QString(), QString(), [self, commentId](const QVariant &reply, bool) {
                                  if (!self) return;
                                  if (Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) < 1) return;
                                  self->removeComment(commentId);
                                  self->reloadTable();
                                  self->returnToCommentOnPost();
                                });
}

// Found by its id when the answer comes: rows may have moved meanwhile.
void CircleShuoShuoDetailAndPLViewController::removeComment(const QString &commentId) {
  for (qsizetype i = 0; i < PLMutableArray_.size(); ++i) {
    QVariantMap floor = PLMutableArray_.at(i).toMap();
    if (Value::text(floor.value(QStringLiteral("ID"))) == commentId) {
      PLMutableArray_.removeAt(i);
      floorHeights_.removeAt(i);
      return;
    }
    QVariantList replies = repliesOf(floor);
    for (qsizetype k = 0; k < replies.size(); ++k) {
      if (Value::text(replies.at(k).toMap().value(QStringLiteral("ID"))) != commentId) continue;
      replies.removeAt(k);
      floor.insert(QStringLiteral("zipl"), replies);
      PLMutableArray_.replace(i, floor);
      floorHeights_[i].replies.removeAt(k);
      return;
    }
  }
}

void CircleShuoShuoDetailAndPLViewController::setEditing(bool editing, bool animated) {
  if (shuoShuoTable_) shuoShuoTable_->setEditing(editing, animated);
}

// ---- likes and pinning ----

void CircleShuoShuoDetailAndPLViewController::giveYesOrCancelYesBtnPressed() { requestGiveYesOrCancelYes(!isYesOrNo_); }

void CircleShuoShuoDetailAndPLViewController::requestGiveYesOrCancelYes(bool like) {
  // A second tap while one is out would flip the state twice.
  if (likeInFlight_) return;
  likeInFlight_ = true;
  const QString postId = Value::text(sourceDataDic_.value(QStringLiteral("ID")));
  const QVariantMap para = like ? QVariantMap{{QStringLiteral("srID"), postId},
                                              {QStringLiteral("sState"), QStringLiteral("1")},
                                              {QStringLiteral("CRUID"), ownId()},
                                              {QStringLiteral("CRUName"), ownName()}}
                                : QVariantMap{{QStringLiteral("id"), postId}, {QStringLiteral("cruid"), ownId()}};
  QPointer<CircleShuoShuoDetailAndPLViewController> self(this);
  HTTPRequest()->requestWithURL(like ? kLikePath : kUnlikePath, para, ApiRequestHandle::POST, QString(), QString(),
                                QString(), [self, like](const QVariant &reply, bool) {
                                  if (!self) return;
                                  self->likeInFlight_ = false;
                                  if (Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) != 1) return;
                                  self->isYesOrNo_ = !self->isYesOrNo_;
                                  self->showHint(like ? QStringLiteral("点赞成功") : QStringLiteral("取消赞成功"));
                                  self->reloadTable();
                                  self->changeBaseDataforDZWithFlag(self->isYesOrNo_);
                                });
}

void CircleShuoShuoDetailAndPLViewController::topPostBtnPressed() { requestTopPostCircleShuoShuo(); }

void CircleShuoShuoDetailAndPLViewController::requestTopPostCircleShuoShuo() {
  const QVariantMap para{{QStringLiteral("mcid"), circleId_},
                         {QStringLiteral("srID"), Value::text(sourceDataDic_.value(QStringLiteral("ID")))}};
  const QString done = isAlreadyTopPost_ ? QStringLiteral("取消置顶成功") : QStringLiteral("置顶成功");
  QPointer<CircleShuoShuoDetailAndPLViewController> self(this);
  HTTPRequest()->requestWithURL(kPinPath, para, ApiRequestHandle::POST, QString(), QString(), done,
                                [self](const QVariant &reply, bool) {
                                  if (!self) return;
                                  if (Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) != 1) return;
                                  self->isAlreadyTopPost_ = !self->isAlreadyTopPost_;
                                  if (self->shuoShuoTable_)
                                    self->shuoShuoTable_->reloadRowsAtIndexPaths({ui::IndexPath{0, 0}});
                                });
}

// ---- seen-post cache ----

void CircleShuoShuoDetailAndPLViewController::changeBaseDataforDZWithFlag(bool liked) {
  SeenPostCache::foldOwnLike(Value::text(sourceDataDic_.value(QStringLiteral("ID"))), liked);
}

void CircleShuoShuoDetailAndPLViewController::changeBaseDataWithIDforPL() {
  SeenPostCache::foldOwnComment(Value::text(sourceDataDic_.value(QStringLiteral("ID"))));
}

// ---- member pages ----

void CircleShuoShuoDetailAndPLViewController::FBZIconBtnPressed() {
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  nav->pushViewController(
      pages::make(pages::MemberDetail{Value::str(sourceDataDic_.value(QStringLiteral("fbz_ID")))}),
      true);
}

void CircleShuoShuoDetailAndPLViewController::PLIconBtnPressedWithCruid(const QString &cruid) {
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  nav->pushViewController(pages::make(pages::MemberDetail{cruid}), true);
}

// ---- report ----

void CircleShuoShuoDetailAndPLViewController::barButtonItemPressed() {
  backgroundView()->show();
  backgroundView()->raise();
  reportTable()->raise();
  reportTable()->show();
  reportShown_ = true;
  ui::ViewAnimator::animateFrame(reportTable(), reportTableShownFrame(), kReportSlideSeconds);
}

void CircleShuoShuoDetailAndPLViewController::hideReportTable() {
  reportShown_ = false;
  ui::ViewAnimator::animateFrame(reportTable(), reportTableHiddenFrame(), kReportSlideSeconds);
  backgroundView()->hide();
}

void CircleShuoShuoDetailAndPLViewController::cancelBtnPressed() { hideReportTable(); }

void CircleShuoShuoDetailAndPLViewController::okButtonPressedWithSelectedRow(int row) {
  hideReportTable();
  requestReportCommitWithType(row);
}

void CircleShuoShuoDetailAndPLViewController::requestReportCommitWithType(int row) {
  ReportRequest::sendFromReportTable(HTTPRequest(), row, QStringLiteral("2"),
                                     Value::text(sourceDataDic_.value(QStringLiteral("ID"))));
}

// ---- keyboard ----

void CircleShuoShuoDetailAndPLViewController::registerForKeyboardNotifications() {
  auto &center = NotificationCenter::defaultCenter();
  center.removeObserver(this, kWillShow);
  center.removeObserver(this, kWillHide);
  center.addObserver(this, kWillShow, [this](const Notification &n) { keyboardWasShown(n); });
  center.addObserver(this, kWillHide, [this](const Notification &n) { keyboardWillBeHidden(n); });
}

void CircleShuoShuoDetailAndPLViewController::keyboardWasShown(const Notification &notification) {
  const QRectF end = notification.userInfo.value(QStringLiteral("UIKeyboardFrameEndUserInfoKey")).toRectF();
  keyboardHeight_ = int(end.height());
  CircleShuoShuoFooterView *bar = circleShuoShuoFooterView();
  const double u = detailU(), w = ui::Screen::width();
  // Editing has emptied the text by now: an empty text still takes a line,
  // or the bar would clip its own text view.
  const double line = textHeight(QStringLiteral("M"), 14 * u, w - 15 - 40 * u);
  const double h = std::max(line, textHeight(bar->PLTF()->toPlainText(), 14 * u, w - 15 - 40 * u)) + 20;
  bar->setGeometry(QRectF(0, view()->height() - keyboardHeight_ - h, w, h).toRect());
  bar->setFrames();
  bar->raise();
}

void CircleShuoShuoDetailAndPLViewController::keyboardWillBeHidden(const Notification &) {
  CircleShuoShuoFooterView *bar = circleShuoShuoFooterView();
  // Another window (or a context menu) took the focus: the bar keeps its
  // place and its text view its focus for when the member comes back.
  QWidget *window = bar->window();
  if (window && !window->isActiveWindow() && window->focusWidget() == bar->PLTF()) return;
  keyboardHeight_ = 0;
  bar->PLTF()->clearFocus();
  bar->setGeometry(footerRestingFrame());
  bar->setFrames();
}
