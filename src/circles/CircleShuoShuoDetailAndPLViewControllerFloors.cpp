// The circle post page loading its floors of comments, page by page, and the table that shows them.
#include "CircleShuoShuoDetailAndPLViewController.h"
#include "CircleShuoShuoDetailAndPLViewControllerKit.h"

#include <QTextEdit>
#include <algorithm>

#include "ApiRequestHandle.h"
#include "BarButtonItem.h"
#include "Dispatch.h"
#include "NavigationController.h"
#include "PullRefresh.h"
#include "ReportRequest.h"
#include "Screen.h"
#include "ShowAllCell.h"
#include "ShuoShuoImgsCell.h"
#include "Util.h"
#include "Value.h"

namespace {
const QString kLoadPath = QStringLiteral("API/GetSincerityRingByID");
const QString kPagesPath = QStringLiteral("/API/GetSincerityRingByID_GetPages");
constexpr int kPostGone = -300;

// Entries that are not records are left out, and a value that is no list gives an empty one, so
// the code behind it can call toMap on each entry.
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
  // Overwrites whatever came under this key. The fold state lives in the floor's own record, so it
  // moves along when floors before it are deleted.
  floor.insert(QStringLiteral("showAllPL"), 0);
  return floor;
}

bool isFolded(const QVariantMap &floor) { return Value::intValue(floor.value(QStringLiteral("showAllPL"))) == 0; }
}  // namespace

// ---- loading and paging ----

void CircleShuoShuoDetailAndPLViewController::requestCircleShuoShuo(const QString &shuoShuoId) {
  const QVariantMap para{{QStringLiteral("id"), shuoShuoId}, {QStringLiteral("cruid"), ownId()}};
  QPointer<CircleShuoShuoDetailAndPLViewController> self(this);
  HTTPRequest()->requestWithURL(kLoadPath, para, ApiRequestHandle::POST, QString(), QStringLiteral("加载中..."),
                                QString(), [self](const QVariant &reply, bool) {
                                  if (self) self->handleLoad(reply);
                                });
}

// Three ways out: a loaded post replaces all the page holds, a deleted one hides the page's parts
// and leaves, and any other answer just redraws.
void CircleShuoShuoDetailAndPLViewController::handleLoad(const QVariant &reply) {
  shuoShuoTable()->show();
  circleShuoShuoFooterView()->show();
  circleShuoShuoFooterView()->raise();
  const QVariantMap r = reply.toMap();
  const qint64 result = Value::longLongValue(r.value(QStringLiteral("Result")));
  if (result == 1 && Value::isMap(r.value(QStringLiteral("Data")))) {
    sourceDataDic_ = r.value(QStringLiteral("Data")).toMap();
    const QVariant top = sourceDataDic_.value(QStringLiteral("yl4"));
    // A missing or null yl4 counts as not pinned; only the number 1 means pinned.
    isAlreadyTopPost_ = !Value::isMissing(top) && !Value::isNull(top) && Value::longLongValue(top) == 1;
    // Emptied together, since appendFloors adds to both and entry i of one belongs to entry i of
    // the other.
    PLMutableArray_.clear();
    floorHeights_.clear();
    appendFloors(detailRecords(sourceDataDic_.value(QStringLiteral("discuss"))));
    // pageIndex_ names the next page to ask for. The floors that came with the post count as a
    // page, so it moves on only if there were some.
    if (!PLMutableArray_.isEmpty()) ++pageIndex_;
    const QVariant imgs = sourceDataDic_.value(QStringLiteral("Imgs"));
    shuoShuoImgUrlArr_ = Util::getImageUrl(imgs);
    // No real width equals -1, so the next pictureSizes call measures anew. Without this a reload
    // at the same width would keep the sizes of the former pictures.
    imgSizesWidth_ = -1;
    pictureSizes(shuoShuoTable()->viewport()->width());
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
    // The wait leaves the hint readable. By then the member may have gone back or opened another
    // page, so this one is popped only while it is still on top.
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
  // Taken before the request goes out, so that deletions made while it is under way can be told
  // from earlier ones when the answer lands.
  const quint64 ticket = floorPages_.leave();
  QPointer<CircleShuoShuoDetailAndPLViewController> self(this);
  HTTPRequest()->requestWithURL(kPagesPath, para, ApiRequestHandle::POST, QString(), QString(), QString(),
                                [self, ticket](const QVariant &reply, bool) {
                                  // Asked before a comment was deleted here: taken without it.
                                  if (self && self->floorPages_.land(ticket) != ListLoads::Answer::Drop)
                                    self->handleMoreFloors(reply, self->floorPages_.removedSince(ticket));
                                });
}

void CircleShuoShuoDetailAndPLViewController::handleMoreFloors(const QVariant &reply, const QSet<QString> &gone) {
  // Ended before the result is checked, so a refused page stops the pull-up display as well.
  PullRefresh::endPullUp(shuoShuoTable_);
  const QVariantMap r = reply.toMap();
  if (Value::longLongValue(r.value(QStringLiteral("Result"))) != 1) return;
  QVariantList discuss = detailRecords(r.value(QStringLiteral("Data")).toMap().value(QStringLiteral("discuss")));
  discuss.removeIf([&gone](const QVariant &f) { return gone.contains(Value::text(f.toMap().value(QStringLiteral("ID")))); });
  if (discuss.isEmpty()) {
    showHint(QStringLiteral("到底了"));
    return;
  }
  // Moves on only after a page that brought floors. After an empty one the next pull asks for the
  // same page again, which may have filled meanwhile.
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

// Gives the height of the floor's own row and one height per reply, in the order of zipl. All
// replies are measured, folded ones too, so unfolding needs no new measuring. It stores nothing in
// floorHeights_; the caller has to.
CircleShuoShuoDetailAndPLViewController::FloorHeights CircleShuoShuoDetailAndPLViewController::measureFloor(
    const QVariantMap &floor) {
  namespace kit = CircleShuoShuoDetailAndPLViewControllerKit;
  FloorHeights h;
  // Kept with the heights so heightForRowAtIndexPath can tell when they were taken for another
  // layout.
  h.size = ui::LaidOutSize::at(shuoShuoTable()->viewport()->width());
  h.floor = LouPLCell::heightForFloor(floor, h.size.width);
  // Counts single rows, not floors: a floor with four replies adds five.
  ++rowMeasurements_;
  // The reply cells are given the post's author and the floor's owner too, so the measuring needs
  // both ids to match what is drawn.
  const QString owner = Value::text(floor.value(QStringLiteral("DiscussCRUID")));
  const QString author = fbzId();
  for (const QVariant &reply : kit::repliesOf(floor)) {
    h.replies.append(CengPLCell::heightForReply(reply.toMap(), author, owner, h.size.width));
    ++rowMeasurements_;
  }
  return h;
}

// At most as wide as the list, less its margins: a picture taken at one
// width is never cut at a narrower one.
const QList<QSizeF> &CircleShuoShuoDetailAndPLViewController::pictureSizes(double width) {
  // Sizes are worked out again only for a new width, as the table asks for them once per picture
  // row. The returned reference is to the member list, which the next new width overwrites.
  if (width != imgSizesWidth_) {
    imgSizesWidth_ = width;
    shuoShuoImgSizeArr_ = Util::getImageSize(sourceDataDic_.value(QStringLiteral("Imgs")), width);
  }
  return shuoShuoImgSizeArr_;
}

// ---- table ----

int CircleShuoShuoDetailAndPLViewController::numberOfSectionsInTableView(ui::TableView *) {
  // The first three sections are the header, the pictures and the middle row; each floor has a
  // section of its own after them.
  return 3 + int(PLMutableArray_.size());
}

int CircleShuoShuoDetailAndPLViewController::numberOfRowsInSection(ui::TableView *, int section) {
  namespace kit = CircleShuoShuoDetailAndPLViewControllerKit;
  if (section == 0 || section == 2) return 1;
  if (section == 1) return int(shuoShuoImgUrlArr_.size());
  const QVariantMap floor = floorAt(section);
  if (floor.isEmpty()) return 0;
  // The extra row is the floor's own comment, above its replies: ten replies make 11 rows, or
  // kFoldedRows at most while the floor is folded.
  const int rows = int(kit::repliesOf(floor).size()) + 1;
  return isFolded(floor) ? std::min(rows, kFoldedRows) : rows;
}

// The unfolding row takes the place of the last row a folded floor may show; it is not added to
// them. So it already appears with kFoldedRows - 1 replies, where the last reply would stand.
bool CircleShuoShuoDetailAndPLViewController::isShowAllRow(const ui::IndexPath &indexPath) const {
  namespace kit = CircleShuoShuoDetailAndPLViewControllerKit;
  if (indexPath.section < 3 || indexPath.row != kFoldedRows - 1) return false;
  const QVariantMap floor = floorAt(indexPath.section);
  return !floor.isEmpty() && isFolded(floor) && kit::repliesOf(floor).size() + 1 >= kFoldedRows;
}

// Cells are reused for other rows, so each branch sets all that its cell shows on every call, also
// for a cell just made.
ui::TableViewCell *CircleShuoShuoDetailAndPLViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                                  const ui::IndexPath &indexPath) {
  namespace kit = CircleShuoShuoDetailAndPLViewControllerKit;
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
    // The same width as in heightForRowAtIndexPath, so the picture and its row agree.
    cell->setImgSize(pictureSizes(tableView->viewport()->width()).value(indexPath.row));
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
    // Floors are numbered from 1 for the member: section 3 is floor 1.
    cell->setFloor(indexPath.section - 2);
    cell->setFBZId(fbzId());
    cell->setPerPLDic(floor);
    return cell;
  }
  // Has to come before the reply cell: a reply exists at this index as well and would be drawn
  // instead.
  if (isShowAllRow(indexPath)) {
    auto *cell = static_cast<ShowAllCell *>(tableView->dequeueReusableCellWithIdentifier(kShowAllCellId));
    if (!cell) cell = ShowAllCell::initWithStyle(Style::Default, kShowAllCellId);
    return cell;
  }
  auto *cell = static_cast<CengPLCell *>(tableView->dequeueReusableCellWithIdentifier(kCengCellId));
  if (!cell) cell = CengPLCell::initWithStyle(Style::Default, kCengCellId);
  cell->setFBZId(fbzId());
  cell->setCengOwnerId(Value::text(floor.value(QStringLiteral("DiscussCRUID"))));
  cell->setPerCengPLDic(kit::repliesOf(floor).value(indexPath.row - 1).toMap());
  return cell;
}

double CircleShuoShuoDetailAndPLViewController::heightForRowAtIndexPath(ui::TableView *tableView,
                                                                        const ui::IndexPath &indexPath) {
  namespace kit = CircleShuoShuoDetailAndPLViewControllerKit;
  const double w = tableView->viewport()->width(), u = ui::Screen::scaledFor(w);
  if (indexPath.section == 0) return ShuoShuoHeaderCell::heightForPost(sourceDataDic_, w);
  if (indexPath.section == 1) return pictureSizes(w).value(indexPath.row).height() + 5;
  if (indexPath.section == 2) {
    const QVariant address = sourceDataDic_.value(QStringLiteral("Addresss"));
    const QVariant shown =
        Value::isMissing(address) || Value::isNull(address) ? QVariant(QStringLiteral("位置未知")) : address;
    // The row is as tall as its wrapped address, but not below one line. With u = 1 and w = 375
    // the address wraps at 308 and the row is at least 12 + 30 + 12 = 54 high.
    return 12 * u + 30 + std::max(12 * u, kit::textHeight(shown, 12 * u, w - 35 - 32 * u));
  }
  if (isShowAllRow(indexPath)) return ShowAllCell::heightFor(w);
  const int i = indexPath.section - 3;
  if (i < 0 || i >= floorHeights_.size()) return 0;
  // Measured when the floor came; again, once, for a new width or growth of the list.
  if (floorHeights_.at(i).size != ui::LaidOutSize::at(w)) floorHeights_[i] = measureFloor(PLMutableArray_.at(i).toMap());
  // Bound after the possible new measuring, so it reads the fresh heights.
  const FloorHeights &h = floorHeights_.at(i);
  return indexPath.row == 0 ? h.floor : h.replies.value(indexPath.row - 1);
}

double CircleShuoShuoDetailAndPLViewController::heightForHeaderInSection(ui::TableView *, int) { return 0; }
double CircleShuoShuoDetailAndPLViewController::heightForFooterInSection(ui::TableView *, int) { return 0; }

// ---- comment targets ----

void CircleShuoShuoDetailAndPLViewController::didSelectRowAtIndexPath(ui::TableView *tableView,
                                                                      const ui::IndexPath &indexPath) {
  namespace kit = CircleShuoShuoDetailAndPLViewControllerKit;
  tableView->deselectRowAtIndexPath(indexPath, true);
  if (indexPath.section < 3) return;
  const int i = indexPath.section - 3;
  if (i >= PLMutableArray_.size()) return;
  QVariantMap floor = PLMutableArray_.at(i).toMap();
  if (isShowAllRow(indexPath)) {
    // The flag is written into the stored floor, which numberOfRowsInSection reads on the reload;
    // from then on the floor shows all its rows.
    floor.insert(QStringLiteral("showAllPL"), 1);
    PLMutableArray_.replace(i, floor);
    reloadTable();
    return;
  }
  const QVariantMap target =
      indexPath.row == 0 ? floor : kit::repliesOf(floor).value(indexPath.row - 1).toMap();
  if (target.isEmpty()) return;
  // Row and section tell where the sent reply is put in the list; the three fields below go to the
  // host. They have to be set together, or the reply would show under one comment and be stored
  // for another.
  selectedRow_ = indexPath.row;
  selectedSection_ = indexPath.section;
  byDiscussCurid_ = Value::text(target.value(QStringLiteral("DiscussCRUID")));
  byDiscussCurname_ = Value::text(target.value(QStringLiteral("DiscussCRUName")));
  byPLShuoShuoId_ = Value::text(target.value(QStringLiteral("ID")));
  PLType_ = QStringLiteral("2");
  circleShuoShuoFooterView()->setPlaceHolder(QStringLiteral("回复%1").arg(byDiscussCurname_));
  circleShuoShuoFooterView()->PLTF()->setFocus();
}

// Called after a comment was sent or deleted and on scrolling. After a deletion the remembered
// section could mean another floor, so the target must not outlive it.
void CircleShuoShuoDetailAndPLViewController::returnToCommentOnPost() {
  selectedRow_ = -1;
  selectedSection_ = -1;
  PLType_ = QStringLiteral("1");
  byDiscussCurid_ = QString("");
  byDiscussCurname_ = QString("");
  byPLShuoShuoId_ = QString("");
  if (circleShuoShuoFooterView_) circleShuoShuoFooterView_->setPlaceHolder(kCommentHint);
}

// Scrolling ends a reply in progress: the target goes back to the post, while the text typed so
// far stays in the field.
void CircleShuoShuoDetailAndPLViewController::scrollViewDidScroll(ui::TableView *) {
  if (circleShuoShuoFooterView_) circleShuoShuoFooterView_->PLTF()->clearFocus();
  returnToCommentOnPost();
}
