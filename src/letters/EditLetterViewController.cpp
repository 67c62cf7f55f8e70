/*
 * A form for writing a letter, whose texts live in inputMessageArr_, a list of groups addressed by
 * table section and row. initData or setInputMessageArr fills it, the cells are built from it, and
 * their delegate calls write edits back through setValueAt. The letter type and the date are
 * picked in a chooser window and a sliding date panel instead of being typed. index_ remembers the
 * row in use; the keyboard handlers read it to decide how far the table must slide up.
 */
#include "EditLetterViewController.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

#include "Clock.h"
#include "LetterRecord.h"
#include "LetterTypeCell.h"
#include "NotificationCenter.h"
#include "Screen.h"
#include "Util.h"
#include "Value.h"
#include "ViewAnimator.h"

namespace {

// Each identifier must stay with one cell class: cellForRowAtIndexPath casts a reused cell by its
// identifier alone, with static_cast.
const QString kLetterPicsCell = QStringLiteral("LetterPicsCell");
const QString kLetterCommonId = QStringLiteral("LetterCommonCell");
const QString kLetterTypeId = QStringLiteral("LetterTypeCell");
const QString kLetterBodyId = QStringLiteral("LetterMainMessageCell");
const QString kLetterCommitId = QStringLiteral("LetterCommitCell");
const QColor kLetterBackground(232, 232, 232);

QString letterDateText(const QDateTime &date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace

EditLetterViewController::EditLetterViewController(QObject *parent) : ImageViewController(parent) {
  setHidesBottomBarWhenPushed(true);
}

EditLetterViewController::~EditLetterViewController() {
  ++uploadSequence_;
  delete typeWindow_.data();
  if (shownAlert_) {
    // The delegate is cleared before the dismissal so that the alert can't call back into a page
    // that is being destroyed.
    shownAlert_->setDelegate(nullptr);
    shownAlert_->dismissWithClickedButtonIndex(-1, false);
  }
}

// Indexes out of range are allowed: QList::value yields an invalid QVariant, whose list is empty,
// so Value::text is handed an invalid value instead of the lookup failing.
QString EditLetterViewController::valueAt(int group, int entry) const {
  return Value::text(inputMessageArr_.value(group).toList().value(entry));
}

// An unknown group is ignored, but a short group grows: writing entry 3 into a group of two first
// pads it with an empty string at 2 and 3. The group is a copy taken out of the variant, so it has
// to be stored back at the end.
void EditLetterViewController::setValueAt(int group, int entry, const QVariant &value) {
  if (group < 0 || group >= inputMessageArr_.size()) return;
  QVariantList values = inputMessageArr_.at(group).toList();
  while (values.size() <= entry) values.append(QString());
  values[entry] = value;
  inputMessageArr_[group] = values;
}

// Replaces the whole form, padding it to at least the four groups that the rows read. The picture
// list and the selected type are derived from the new texts here, so they stay in step with them.
void EditLetterViewController::setInputMessageArr(const QVariantList &values) {
  inputMessageArr_ = values;
  while (inputMessageArr_.size() < 4) inputMessageArr_.append(QVariantList());
  // A draft's stored pictures: its picture list text split at ",".
  urlImagesArr_.clear();
  // Blank pieces are dropped: "a, ,b" gives the two paths "a" and "b".
  for (const QString &path : valueAt(2, 1).split(QLatin1Char(','))) {
    if (!path.trimmed().isEmpty()) urlImagesArr_ << path;
  }
  // A letter without pictures holds a single space as its list, the same value initData gives a
  // new letter.
  if (urlImagesArr_.isEmpty()) setValueAt(2, 1, QStringLiteral(" "));
  selectedRow_ = LetterRecord::selectedRowForTypeName(valueAt(1, 0));
}

// ---- set-up ----

void EditLetterViewController::viewDidLoad() {
  ImageViewController::viewDidLoad();
  setTitle(QStringLiteral("写信"));
  view()->setAutoFillBackground(true);
  QPalette pal = view()->palette();
  pal.setColor(QPalette::Window, kLetterBackground);
  view()->setPalette(pal);
  // Must come before initData, which writes this date into a new letter. initData in turn comes
  // before the table, whose data source reads the arrays it fills.
  writeDate_ = Clock::instance().currentDateTime();
  initData();

  tableView_ = new ui::TableView(ui::TableView::Style::Plain, view());
  tableView_->setBackgroundColor(kLetterBackground);
  tableView_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  tableViewport_ = tableView_->viewport();
  tableViewport_->installEventFilter(this);

  // Created after the table and raised, so that the panel slides in over the form.
  datePickerView_ = LetterDatePickerView::initWithFrame(QRect(), view());
  datePickerView_->setDelegate(this);
  datePickerView_->setMinDate(Clock::instance().currentDateTime());
  // Below the page it rests hidden; it shows while it slides in and stays.
  datePickerView_->hide();
  datePickerView_->raise();
  tableView_->reloadData();
}

void EditLetterViewController::viewDidLayoutSubviews() {
  if (!tableView_) return;
  // The page lies under the navigation bar: the form from below it to 10
  // points above the page's bottom, the date panel at the bottom or below.
  if (keyboardHeight_ <= 0) {
    // With the keyboard up this is skipped, and the table keeps the place keyboardWasShown gave
    // it. A running slide is stopped first, as it would go on to overwrite the frame set here.
    ui::ViewAnimator::cancel(tableAnimation_);
    tableView_->setGeometry(tableRestFrame());
  }
  ui::ViewAnimator::cancel(pickerAnimation_);
  datePickerView_->setGeometry(datePickerFrame(datePickerUp_));
  datePickerView_->setVisible(datePickerUp_);
}

QRect EditLetterViewController::tableRestFrame() {
  return QRect(0, 64, view()->width(), view()->height() - 74);
}

// On a page 568 high a panel of 200 has its top at 368 when up, and at 568, just past the bottom
// edge, when down.
QRect EditLetterViewController::datePickerFrame(bool up) {
  const int W = view()->width(), H = view()->height();
  const int h = qRound(LetterDatePickerView::cellHeight(W));
  return QRect(0, up ? H - h : H, W, h);
}

void EditLetterViewController::viewWillAppear(bool animated) {
  ImageViewController::viewWillAppear(animated);
  if (!appeared_) writeDate_ = Clock::instance().currentDateTime();
}

void EditLetterViewController::viewDidAppear(bool animated) {
  ImageViewController::viewDidAppear(animated);
  // The page can appear again after another screen covers it; the flag keeps the observers from
  // being added twice, which would run each keyboard handler twice.
  if (appeared_) return;
  appeared_ = true;
  NotificationCenter &nc = NotificationCenter::defaultCenter();
  nc.addObserver(this, QStringLiteral("UIKeyboardDidShowNotification"),
                 [this](const Notification &n) { keyboardWasShown(n.userInfo); });
  nc.addObserver(this, QStringLiteral("UIKeyboardWillHideNotification"),
                 [this](const Notification &n) { keyboardWillBeHidden(n.userInfo); });
}

void EditLetterViewController::initData() {
  // One flat list for all sections: 0 and 1 belong to section 0, 2 to 5 to section 1, and 6 to 8
  // to section 3. cellForRowAtIndexPath relies on these offsets.
  titleArray_ = QStringList{QStringLiteral("收信人："), QStringLiteral("电话号："), QStringLiteral("书信类型"),
                            QStringLiteral("主题："),   QStringLiteral("称呼："),   QStringLiteral("问候："),
                            QStringLiteral("祝福："),   QStringLiteral("落款："),   QStringLiteral("日期：")};
  placeholderArr_ = QVariantList{
      QVariantList{receverName_, receverTel_},
      QVariantList{QString(), QStringLiteral("请填写本封书信的主题"), QStringLiteral("如：尊敬的王老师"),
                   QStringLiteral("如：您好！")},
      QVariantList{QStringLiteral("编辑书信正文"), QString()},
      QVariantList{QStringLiteral("如：身体健康！"), QStringLiteral("如：学生小明"), QString()}};
  letterTypeArray_ = LetterRecord::typeNames();
  // Type 1 starts from a fresh letter even if values were set before; otherwise values that were
  // already given are kept. The groups of 2, 4, 2 and 3 entries match the row counts of sections 0
  // to 3.
  if (type_ == 1 || inputMessageArr_.isEmpty()) {
    setInputMessageArr(QVariantList{QVariantList{receverName_, receverTel_},
                                    QVariantList{letterTypeArray_.at(0), QString(), QString(), QString()},
                                    QVariantList{QString(), QStringLiteral(" ")},
                                    QVariantList{QString(), QString(), letterDateText(writeDate_)}});
  }
  handlePara();
}

// ---- the table ----

int EditLetterViewController::numberOfRowsInSection(ui::TableView *, int section) {
  // Section 4 is the save button and has no group of values behind it.
  static const int rows[] = {2, 4, 2, 3, 1};
  return section >= 0 && section < 5 ? rows[section] : 0;
}

double EditLetterViewController::heightForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) {
  // Every height for the form's own width.
  const double w = table->viewport()->width();
  if (path.section == 2)
    return path.row == 0 ? LetterMainMessageCell::cellHeight(w) : SendShuoShuoScrollCell::cellHeight(w);
  if (path.section == 4) return LetterCommitCell::cellHeight(w);
  return LetterCommonCell::cellHeight(w);
}

QWidget *EditLetterViewController::viewForHeaderInSection(ui::TableView *, int) {
  auto *header = new QWidget;
  header->setAutoFillBackground(true);
  QPalette pal = header->palette();
  pal.setColor(QPalette::Window, kLetterBackground);
  header->setPalette(pal);
  return header;
}

ui::TableViewCell *EditLetterViewController::cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) {
  // The letter type and the date show a chosen value and open a chooser when tapped, so they use a
  // cell without an input field.
  const bool typeRow = (path.section == 1 && path.row == 0) || (path.section == 3 && path.row == 2);
  if (typeRow) {
    auto *cell = static_cast<LetterTypeCell *>(table->dequeueReusableCellWithIdentifier(kLetterTypeId));
    if (!cell) cell = new LetterTypeCell(ui::TableViewCell::CellStyle::Default, kLetterTypeId);
    const bool isType = path.section == 1;
    cell->setTitleString(isType ? titleArray_.at(2) : titleArray_.at(8));
    cell->setTypeString(isType ? valueAt(1, 0) : valueAt(3, 2));
    cell->typeLabel()->setAlignment((isType ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return cell;
  }
  if (path.section == 2 && path.row == 0) {
    auto *cell = static_cast<LetterMainMessageCell *>(table->dequeueReusableCellWithIdentifier(kLetterBodyId));
    if (!cell) cell = new LetterMainMessageCell(ui::TableViewCell::CellStyle::Default, kLetterBodyId);
    cell->setDelegate(this);
    cell->setIndex(path);
    cell->setTVTextString(valueAt(2, 0));
    cell->setPlaceholderString(placeholderArr_.value(2).toList().value(0).toString());
    return cell;
  }
  if (path.section == 2) {
    auto *cell = static_cast<SendShuoShuoScrollCell *>(table->dequeueReusableCellWithIdentifier(kLetterPicsCell));
    if (!cell) cell = new SendShuoShuoScrollCell(ui::TableViewCell::CellStyle::Default, kLetterPicsCell);
    cell->setDelegate(this);
    QVariantList pictures;
    // Stored pictures come first, as addresses, then the ones held in memory as images. The paths
    // are joined with the same comma that setInputMessageArr splits at.
    for (const QUrl &url : Util::getSupplyImageUrl(urlImagesArr_.join(QLatin1Char(',')))) pictures << url;
    for (const QImage &image : imagesArr_) pictures << QVariant::fromValue(image);
    cell->setImgsArr(pictures);
    return cell;
  }
  if (path.section == 4) {
    auto *cell = static_cast<LetterCommitCell *>(table->dequeueReusableCellWithIdentifier(kLetterCommitId));
    if (!cell) cell = new LetterCommitCell(ui::TableViewCell::CellStyle::Default, kLetterCommitId);
    cell->setDelegate(this);
    cell->setCommitButtonString(QStringLiteral("保存"));
    return cell;
  }
  auto *cell = static_cast<LetterCommonCell *>(table->dequeueReusableCellWithIdentifier(kLetterCommonId));
  if (!cell) cell = new LetterCommonCell(ui::TableViewCell::CellStyle::Default, kLetterCommonId);
  cell->setDelegate(this);
  cell->setIndex(path);
  // Finds the title in the flat list: section 1, row 1 gives 3 (主题), and section 3, row 1 gives 7
  // (落款). Rows 2 of section 3 and 0 of section 1 were handled above.
  const int title = path.section == 0 ? path.row : path.section == 1 ? 2 + path.row : 6 + path.row;
  cell->setTitleString(titleArray_.at(title));
  cell->setPlaceholderString(placeholderArr_.value(path.section).toList().value(path.row).toString());
  cell->setValueString(valueAt(path.section == 3 ? 3 : path.section, path.row));
  cell->setIsShowButton(false);
  // The recipient's name and number can be read here but not changed.
  cell->setEditable(path.section != 0);
  return cell;
}

void EditLetterViewController::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
  if (path.section == 1 && path.row == 0) {
    endEditing();
    // The chooser is made on first use and then reused for as long as it exists.
    if (!typeWindow_) {
      typeWindow_ = ActionWindow::initWithFrame(view()->window()->rect());
      typeWindow_->setDelegate(this);
      typeWindow_->setTitleString(QStringLiteral("请选择书信类型"));
    }
    typeWindow_->setSelectedRow(0);
    typeWindow_->showWithData(letterTypeArray_);
  } else if (path.section == 3 && path.row == 2) {
    endEditing();
    // The date row is noted as the current one, since no input field reports it.
    index_ = path;
    datePickerView_->setTitleString(QStringLiteral("请选择写信日期"));
    datePickerView_->setOkButtonString(LetterDatePickerView::kLetterDateOk);
    // Renewed at each opening, because the page may have been open for a long time since
    // viewDidLoad set it.
    datePickerView_->setMinDate(Clock::instance().currentDateTime());
    slideDatePicker(true, kSlideSeconds);
  }
}

bool EditLetterViewController::eventFilter(QObject *watched, QEvent *event) {
  // A tap on the table puts the keyboard away (a desktop shows none, so any
  // text input of the page that has the focus counts as one).
  // The viewport is compared as it was stored: while the table is being
  // destroyed it is no table any more.
  if (event->type() == QEvent::MouseButtonPress && watched == tableViewport_.data()) {
    QWidget *focus = QApplication::focusWidget();
    if (keyboardHeight_ > 0 || (focus && view()->isAncestorOf(focus))) endEditing();
  }
  // The event is passed on, so a tap that puts the keyboard away still reaches the table and can
  // select a row.
  return ImageViewController::eventFilter(watched, event);
}

void EditLetterViewController::endEditing() {
  QWidget *focus = QApplication::focusWidget();
  // Drops the focus only if it lies inside this page; an input elsewhere in the application keeps
  // it.
  if (focus && isViewLoaded() && view()->isAncestorOf(focus)) focus->clearFocus();
}

// ---- rows ----

void EditLetterViewController::inputMessageShouldEditingWithIndex(const ui::IndexPath &index) { index_ = index; }
// Starting to type sends the date panel away, just as opening the panel ends the typing, so the
// two don't compete for the bottom of the page.
void EditLetterViewController::textFieldDidBeginEditing() { slideDatePicker(false, kSlideSeconds); }
void EditLetterViewController::textViewDidBeginEditing() { slideDatePicker(false, kSlideSeconds); }

// The table's section and row serve directly as group and entry, which is why the groups must keep
// the order of the sections.
void EditLetterViewController::inputMessageDidEditEndWithString(const QString &text, const ui::IndexPath &index) {
  setValueAt(index.section, index.row, text);
}

// The body is the form's one long text, so its place is fixed and the index isn't needed.
void EditLetterViewController::textviewDidEndEditingWithString(const QString &text, const ui::IndexPath &) {
  setValueAt(2, 0, text);
}

void EditLetterViewController::selectedRow(int row) {
  if (row < 0 || row >= letterTypeArray_.size()) return;
  // The stored number isn't always the list row: row 3 is kept as 4, while rows 0 to 2 keep their
  // own number. The text saved next still comes from the real row.
  selectedRow_ = row == 3 ? 4 : row;
  setValueAt(1, 0, letterTypeArray_.at(row));
  if (tableView_) tableView_->reloadRowsAtIndexPaths({ui::IndexPath{1, 0}});
}

// ---- keyboard ----

void EditLetterViewController::keyboardWasShown(const QVariantMap &info) {
  // If the key is missing, the rectangle is empty and its height 0, which counts as no keyboard.
  keyboardHeight_ = info.value(QStringLiteral("UIKeyboardFrameEndUserInfoKey")).toRectF().height();
  // A desktop's keyboard covers nothing: the rows stay where they are.
  if (!tableView_ || keyboardHeight_ <= 0) return;
  const double w = view()->width(), h = view()->height();
  const double common = LetterCommonCell::cellHeight(w);
  double y = 64;
  // The body row moves the table only on a page exactly 568 high. On other heights, and for
  // sections 0 and 1, the method returns and the table stays put.
  if (index_.section == 2 && h == 568) {
    y = -(80 * ui::Screen::scaledFor(w)) - 2 * common;
  } else if (index_.section == 3) {
    const double k = h == 568 ? 100 : 50;
    // Lifts the table by the rows above the edited one. At scale 1 on a page 667 high, with common
    // rows of 44 and a picture row of 80, row 1 gives -50 - 44 - 80 - 88 = -262.
    y = -(k * ui::Screen::scaledFor(w)) - index_.row * common - SendShuoShuoScrollCell::cellHeight(w) - 2 * common;
  } else {
    return;
  }
  // Stops an earlier slide, so that two animations don't drive the same frame.
  ui::ViewAnimator::cancel(tableAnimation_);
  tableAnimation_ = ui::ViewAnimator::animateFrame(tableView_, QRect(0, qRound(y), qRound(w), qRound(h)), kSlideSeconds);
}

void EditLetterViewController::keyboardWillBeHidden(const QVariantMap &) {
  // Cleared before anything else, so that a layout pass from now on puts the table at its rest
  // frame again.
  keyboardHeight_ = 0;
  if (!tableView_) return;
  ui::ViewAnimator::cancel(tableAnimation_);
  tableAnimation_ = ui::ViewAnimator::animateFrame(tableView_, tableRestFrame(), kSlideSeconds);
}
