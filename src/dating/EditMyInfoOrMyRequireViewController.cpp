/*
 * Shows a fixed form as a table of three sections: one row per caption, a single MyFavourateCell,
 * and a commit row. type_ selects the page title and the captions, which viewDidLoad() fills in
 * before it creates the table that counts its rows from them. The date picker, the two column
 * pickers and the commit bar are created by their accessors on first call, stay outside the view
 * tree and are owned by this controller. One set of callbacks serves both column pickers and tells
 * them apart by a dynamic property.
 */
#include "EditMyInfoOrMyRequireViewController.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>

#include "Clock.h"
#include "CommitPickValueView.h"
#include "DatePicker.h"
#include "DatingMyInfoCells.h"
#include "LetterCommitCell.h"

namespace {
constexpr int kDatingAddressPickerTag = 1000;
constexpr int kDatingNormalPickerTag = 1001;
const char *const kDatingPickerTag = "datingPickerTag";
}  // namespace

EditMyInfoOrMyRequireViewController::EditMyInfoOrMyRequireViewController(QObject *parent)
    : BaseRootViewController(parent) {
  // The table starts under the bar, as on the zone's other pages: over it, its
  // first two rows would lie behind the bar, and a table this short never scrolls.
  setEdgesForExtendedLayout(EdgeBottom);
  setHidesBottomBarWhenPushed(true);
}

EditMyInfoOrMyRequireViewController::~EditMyInfoOrMyRequireViewController() {
  // The pickers belong to no view.
  delete datePicker_.data();
  delete addressPicker_.data();
  delete normalPicker_.data();
  delete commitPickValueView_.data();
}

void EditMyInfoOrMyRequireViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  // Type 0 has nine captions and type 1 has eight; another value leaves section 0 without rows.
  // For type 0 the height caption must stay at row 1, because cellForRowAtIndexPath() picks that
  // row's cell by index.
  if (type_ == 0) {
    setTitle(QStringLiteral("基本资料"));
    titleArray_ = {QStringLiteral("出生日期:"), QStringLiteral("身高:"), QStringLiteral("居住地:"),
                   QStringLiteral("故乡:"),     QStringLiteral("学历:"), QStringLiteral("收入:"),
                   QStringLiteral("职业:"),     QStringLiteral("婚姻状况:"), QStringLiteral("住房:")};
  } else if (type_ == 1) {
    setTitle(QStringLiteral("择偶意向"));
    titleArray_ = {QStringLiteral("年龄:"), QStringLiteral("身高:"),     QStringLiteral("居住地:"),
                   QStringLiteral("故乡:"), QStringLiteral("学历:"),     QStringLiteral("收入:"),
                   QStringLiteral("婚姻状况:"), QStringLiteral("住房:")};
  }
  infoTable();
}

void EditMyInfoOrMyRequireViewController::viewDidLayoutSubviews() {
  // The list fills the page; the pickers, which no row shows, are as wide as it.
  const QRect page = view()->rect();
  if (infoTable_) infoTable_->setGeometry(page);
  // The list mixes two picker classes, so each pointer is cast to QWidget. A picker not made yet
  // is null and skipped; its accessor gives it the width later.
  for (QWidget *picker : {static_cast<QWidget *>(datePicker_.data()), static_cast<QWidget *>(addressPicker_.data()),
                          static_cast<QWidget *>(normalPicker_.data())})
    if (picker) picker->resize(page.width(), 216);
  if (commitPickValueView_) commitPickValueView_->resize(page.width(), 40);
}

ui::TableView *EditMyInfoOrMyRequireViewController::infoTable() {
  if (!infoTable_) {
    auto *table = new ui::TableView(ui::TableView::Style::Plain, view());
    table->setAllowsSelection(false);
    table->setDataSource(this);
    table->setDelegate(this);
    table->show();
    infoTable_ = table;
  }
  return infoTable_;
}

// ---- Members no row shows ----

ui::DatePicker *EditMyInfoOrMyRequireViewController::datePicker() {
  if (!datePicker_) {
    datePicker_ = new ui::DatePicker;
    datePicker_->setGeometry(0, 0, view()->width(), 216);
    // The factor 1000 turns seconds into the milliseconds Qt expects, and the cast follows the
    // multiplication to keep the fraction: 1.5 becomes 1500, not 1000. The latest date on offer is
    // the day the picker is made.
    datePicker_->setMaximumDate(QDateTime::fromMSecsSinceEpoch(qint64(Clock::instance().now() * 1000)).date());
  }
  return datePicker_;
}

ui::PickerView *EditMyInfoOrMyRequireViewController::addressPicker() {
  if (!addressPicker_) {
    addressPicker_ = new ui::PickerView;
    addressPicker_->setGeometry(0, 0, view()->width(), 216);
    // The tag is set before the data source, so a column count asked for from then on finds it;
    // without a tag the property reads as 0 and the picker has no columns.
    addressPicker_->setProperty(kDatingPickerTag, kDatingAddressPickerTag);
    addressPicker_->setDataSource(this);
    addressPicker_->setDelegate(this);
  }
  return addressPicker_;
}

ui::PickerView *EditMyInfoOrMyRequireViewController::normalPicker() {
  if (!normalPicker_) {
    normalPicker_ = new ui::PickerView;
    normalPicker_->setGeometry(0, 0, view()->width(), 216);
    normalPicker_->setProperty(kDatingPickerTag, kDatingNormalPickerTag);
    normalPicker_->setDataSource(this);
    normalPicker_->setDelegate(this);
  }
  return normalPicker_;
}

CommitPickValueView *EditMyInfoOrMyRequireViewController::commitPickValueView() {
  if (!commitPickValueView_) commitPickValueView_ = new CommitPickValueView(QRect(0, 0, view()->width(), 40));
  return commitPickValueView_;
}

int EditMyInfoOrMyRequireViewController::numberOfComponentsInPickerView(ui::PickerView *picker) {
  switch (picker->property(kDatingPickerTag).toInt()) {
    case kDatingAddressPickerTag: return 3;
    case kDatingNormalPickerTag: return 1;
    default: return 0;
  }
}

int EditMyInfoOrMyRequireViewController::numberOfRowsInComponent(ui::PickerView *, int) { return 100; }

QString EditMyInfoOrMyRequireViewController::titleForRow(ui::PickerView *, int, int) { return QStringLiteral("test"); }

// ---- Table ----

int EditMyInfoOrMyRequireViewController::numberOfSectionsInTableView(ui::TableView *) { return 3; }

int EditMyInfoOrMyRequireViewController::numberOfRowsInSection(ui::TableView *, int section) {
  return section == 0 ? int(titleArray_.size()) : 1;
}

double EditMyInfoOrMyRequireViewController::heightForRowAtIndexPath(ui::TableView *tableView,
                                                                   const ui::IndexPath &indexPath) {
  switch (indexPath.section) {
    // This height also applies to the EditMyInfoHeightCell row, which has no case of its own.
    case 0: return DatingMyInfoCell::cellHeight(tableView->viewport()->width());
    case 1: return MyFavourateCell::cellHeight();
    default: return LetterCommitCell::cellHeight();
  }
}

ui::TableViewCell *EditMyInfoOrMyRequireViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                             const ui::IndexPath &indexPath) {
  // Each identifier stands for one cell class, which is what makes the static_casts on dequeued
  // cells below valid. A new cell class needs an identifier of its own.
  if (indexPath.section == 1) {
    ui::TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("MyFavouriteCell"));
    return cell ? cell : new MyFavourateCell(QStringLiteral("MyFavouriteCell"));
  }
  if (indexPath.section == 2) {
    auto *cell = static_cast<LetterCommitCell *>(tableView->dequeueReusableCellWithIdentifier(QStringLiteral("CommitCell")));
    if (!cell) cell = new LetterCommitCell(ui::TableViewCell::CellStyle::Default, QStringLiteral("CommitCell"));
    cell->setCommitButtonString(QStringLiteral("保存"));
    return cell;
  }
  const QString caption = titleArray_.value(indexPath.row);
  // Type 1 also has a height caption at row 1, but shows it in the ordinary cell.
  if (type_ == 0 && indexPath.row == 1) {
    auto *cell =
        static_cast<EditMyInfoHeightCell *>(tableView->dequeueReusableCellWithIdentifier(QStringLiteral("MyHeightCell")));
    if (!cell) cell = new EditMyInfoHeightCell(QStringLiteral("MyHeightCell"));
    cell->setTitleString(caption);
    return cell;
  }
  auto *cell = static_cast<DatingMyInfoCell *>(tableView->dequeueReusableCellWithIdentifier(QStringLiteral("InfoCell")));
  if (!cell) cell = new DatingMyInfoCell(QStringLiteral("InfoCell"));
  // Set on each call, because a dequeued cell may still hold another row's caption.
  cell->setTitleString(caption);
  return cell;
}

void EditMyInfoOrMyRequireViewController::scrollViewDidScroll(ui::TableView *) {
  // Scrolling hides the keyboard.
  QWidget *focus = QApplication::focusWidget();
  // The focus may be null or lie in another window, so it is cleared only when it is inside this
  // page. isViewLoaded() comes first so that view() is reached only for a view that exists.
  if (focus && isViewLoaded() && view()->isAncestorOf(focus)) focus->clearFocus();
}
