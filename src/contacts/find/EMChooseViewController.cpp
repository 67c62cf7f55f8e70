/*
 * Shows a delegate's records as a list in alphabetic sections and returns the rows the user
 * marked. Loading the view builds the button and table, then asks the delegate for records, which
 * sortRecords spreads over the collation's sections. The table callbacks read that sectioned list,
 * and marks are kept as index paths into it, so a mark means something only while the sections
 * stay as they are. The right button switches marking on and off, or finishes at once when the
 * page starts in marking mode; finishing lets the delegate veto the close.
 */
#include "EMChooseViewController.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "BarButtonItem.h"
#include "IndexedCollation.h"
#include "NavigationController.h"
#include "NavigationItem.h"

// An unknown key comes back unchanged.
QString EMChooseViewController::localized(const QString &key) {
  if (key == QLatin1String("down")) return QStringLiteral("完成");
  if (key == QLatin1String("choose")) return QStringLiteral("选择");
  if (key == QLatin1String("loadData")) return QStringLiteral("加载中...");
  return key;
}

EMChooseViewController::EMChooseViewController(QObject *parent) : ui::ViewController(parent) {
  setEdgesForExtendedLayout(EdgeNone);
}

EMChooseViewController::~EMChooseViewController() {
  // The table is a child of the page's view and can still exist here, so it is detached before it
  // could call back into a half-destroyed page.
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

void EMChooseViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  indexCollation_ = IndexedCollation::currentCollation();
  auto *button = new QPushButton;
  button->resize(60, 40);
  // The button toggles only when the page doesn't start in marking mode, so defaultEditing_ has to
  // be set before the view loads.
  button->setCheckable(!defaultEditing_);
  button->setText(localized(defaultEditing_ ? QStringLiteral("down") : QStringLiteral("choose")));
  button->setStyleSheet(QStringLiteral("QPushButton{background:transparent; border:none; color:white; font-size:15px;}"));
  connect(button, &QPushButton::clicked, this, [this] {
    if (defaultEditing_) doneAction();
    else chooseAction();
  });
  rightButton_ = button;
  navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(button, this));

  QWidget *root = view();
  root->setStyleSheet(QStringLiteral("background:white;"));
  auto *table = new ui::TableView(ui::TableView::Style::Plain, root);
  table->setBackgroundColor(Qt::white);
  table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
  auto *footer = new QWidget;
  footer->resize(0, 0);
  table->setTableFooterView(footer);
  table->setDataSource(this);
  table->setDelegate(this);
  table->registerCellFactory(QStringLiteral("Cell"),
                             [] { return new ui::TableViewCell(ui::TableViewCell::CellStyle::Subtitle, QStringLiteral("Cell")); });
  tableView_ = table;
  root->installEventFilter(this);
  if (defaultEditing_) setMarking(true);
  // Runs before the first load, so the owner can still set the sorting and row blocks here and
  // have them apply to it.
  if (viewDidLoadBlock) viewDidLoadBlock(this);
  loadDataSource();
}

void EMChooseViewController::viewDidLayoutSubviews() {
  // The list fills the page at every size.
  if (tableView_) tableView_->setGeometry(view()->rect());
}

// The marks themselves are kept; only the checkmarks appear or vanish with the reload.
void EMChooseViewController::setMarking(bool on) {
  marking_ = on;
  if (tableView_) tableView_->reloadData();
}

void EMChooseViewController::loadDataSource() {
  if (!delegate_ || !delegate_->respondsToViewControllerLoadDataSource()) return;
  showHudInView(view(), localized(QStringLiteral("loadData")));
  dataSource_ << sortRecords(delegate_->viewControllerLoadDataSource(this));
  hideHud();
  if (tableView_) tableView_->reloadData();
}

// Returns one list for each section title, empty ones included, so a section number indexes both
// lists. Without objectComparisonStringBlock no record is placed.
QList<QVariantList> EMChooseViewController::sortRecords(const QVariantList &records) {
  if (!indexCollation_) indexCollation_ = IndexedCollation::currentCollation();
  sectionTitles_ = indexCollation_->sectionTitles();
  QList<QVariantList> sections(sectionTitles_.size());
  if (objectComparisonStringBlock) {
    for (const QVariant &r : records) {
      // Upper case puts "anna" and "Anna" in the same section.
      const int s = indexCollation_->sectionForObject(objectComparisonStringBlock(r).toUpper());
      if (s >= 0 && s < sections.size()) sections[s] << r;
    }
  }
  // The block must be a strict "comes before" (false for equal records); the stable sort then
  // leaves ties in the delegate's order.
  if (comparisonObjectSelector)
    for (QVariantList &section : sections) std::stable_sort(section.begin(), section.end(), comparisonObjectSelector);
  return sections;
}

// Also gives -1 while no collation has been set, that is before the view loads or sortRecords
// runs.
int EMChooseViewController::sectionForString(const QString &text) const {
  if (text.isEmpty() || !indexCollation_) return -1;
  return indexCollation_->sectionForObject(text.toUpper());
}

// With empty sections left out, a position here is not a section number: if only sections 0 and 2
// have rows, entry 1 stands for section 2.
QStringList EMChooseViewController::sectionIndexTitles() const {
  QStringList out;
  for (int s = 0; s < sectionTitles_.size(); ++s)
    if (showAllIndex_ || !dataSource_.value(s).isEmpty()) out << sectionTitles_[s];
  return out;
}

int EMChooseViewController::numberOfSectionsInTableView(ui::TableView *) { return int(dataSource_.size()); }

int EMChooseViewController::numberOfRowsInSection(ui::TableView *, int section) {
  return int(dataSource_.value(section).size());
}

ui::TableViewCell *EMChooseViewController::cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  ui::TableViewCell *cell = cellForRowAtIndexPathBlock
                                ? cellForRowAtIndexPathBlock(tableView, indexPath)
                                : tableView->dequeueReusableCellWithIdentifier(QStringLiteral("Cell"), indexPath);
  // Set in both cases, because a reused cell may still carry the checkmark of another row.
  if (cell)
    cell->setAccessoryType(marking_ && selectedIndexPaths_.contains(indexPath) ? ui::TableViewCell::AccessoryType::Checkmark
                                                                               : ui::TableViewCell::AccessoryType::None);
  return cell;
}

double EMChooseViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
  if (heightForRowAtIndexPathCompletion)
    return heightForRowAtIndexPathCompletion(dataSource_.value(indexPath.section).value(indexPath.row));
  return 50;
}

double EMChooseViewController::heightForHeaderInSection(ui::TableView *, int section) {
  // An empty section keeps its place in the numbering but its header shrinks to nothing.
  return showAllIndex_ || !dataSource_.value(section).isEmpty() ? 22 : 0;
}

QWidget *EMChooseViewController::viewForHeaderInSection(ui::TableView *, int section) {
  auto *header = new QWidget;
  header->setStyleSheet(QStringLiteral("background:rgb(224,224,224);"));
  header->resize(int(view()->width()), 22);
  auto *label = new QLabel(sectionTitles_.value(section), header);
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(QStringLiteral("background:transparent;"));
  label->setGeometry(10, 0, 100, 22);
  return header;
}

void EMChooseViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, false);
  // An owner's tap block takes over completely: with it set, taps never mark rows.
  if (didSelectRowAtIndexPathCompletion) {
    didSelectRowAtIndexPathCompletion(dataSource_.value(indexPath.section).value(indexPath.row));
    return;
  }
  if (!marking_) return;
  // A second tap on a marked row unmarks it, as the phone's marking list does.
  if (selectedIndexPaths_.contains(indexPath)) return unmarkRow(indexPath);
  markRow(indexPath);
}

void EMChooseViewController::markRow(const ui::IndexPath &path) {
  if (!selectedIndexPaths_.contains(path)) selectedIndexPaths_ << path;
  if (tableView_) tableView_->reloadRowsAtIndexPaths({path});
}

void EMChooseViewController::unmarkRow(const ui::IndexPath &path) {
  selectedIndexPaths_.removeAll(path);
  if (tableView_) tableView_->reloadRowsAtIndexPaths({path});
}

void EMChooseViewController::chooseAction() {
  if (!rightButton_) return;
  // A checkable button flips before it sends clicked, so this is already the new state: the first
  // press gives true and starts marking, the second gives false and finishes.
  const bool on = rightButton_->isChecked();
  rightButton_->setText(localized(on ? QStringLiteral("down") : QStringLiteral("choose")));
  setMarking(on);
  if (!on) doneAction();
}

void EMChooseViewController::doneAction() {
  if (delegate_ && delegate_->respondsToViewControllerDidFinishSelectedSources()) {
    QVariantList chosen;
    // Records go out in the order they were marked, not in list order: marking row 3 and then row
    // 0 hands over 3, 0.
    for (const ui::IndexPath &p : selectedIndexPaths_) chosen << dataSource_.value(p.section).value(p.row);
    // A refusal leaves the page open with its marks intact.
    if (!delegate_->viewControllerDidFinishSelectedSources(this, chosen)) return;
  }
  if (navigationController()) navigationController()->popViewController(true);
}
