/*
 * Edits a list of short tags in dataSource_, which is both the working copy and the table's
 * source. The add button and the return key run the same checks, and a tag that passes goes into
 * the list before the table hears of its row; deletion keeps that order too. Finishing joins the
 * tags with commas, hands the string to the delegate and pops the page. The widgets are made in
 * viewDidLoad, so several methods test for them first.
 */
#include "AddCircleItemViewController.h"
#include "BlankText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "BarButtonItem.h"
#include "NavigationController.h"
#include "NavigationItem.h"

namespace AddCircleItemView {
const QColor kTagGreen(12, 176, 50);

// A tag row: white text on a rounded green block.
class TagCell : public ui::TableViewCell {
 public:
  explicit TagCell(const QString &reuseIdentifier) : ui::TableViewCell(CellStyle::Default, reuseIdentifier) {
    setSelectionStyle(SelectionStyle::None);
    // A style sheet, as the page's ancestors may style labels.
    textLabel()->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    // White goes on first, so the four corners outside the rounding show white and not what lay
    // beneath the cell.
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 5, 5);
    painter.fillPath(path, kTagGreen);
  }
};
}  // namespace AddCircleItemView

AddCircleItemViewController::AddCircleItemViewController(const QStringList &array, QObject *parent)
    : BaseRootViewController(parent), dataSource_(array) {}

AddCircleItemViewController *AddCircleItemViewController::initWithArray(const QStringList &array) {
  return new AddCircleItemViewController(array);
}

void AddCircleItemViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeNone);
  setTitle(QStringLiteral("编辑标签"));
  navigationItem()->setRightBarButtonItem(
      new ui::BarButtonItem(QStringLiteral("完成"), ui::BarButtonItem::Style::Plain, [this] { completeEdit(); }));

  QWidget *root = view();
  tagText_ = new QLineEdit(root);
  tagText_->setPlaceholderText(QStringLiteral("输入标签"));
  // The return key runs the add action, as the field's delegate would.
  tagText_->installEventFilter(this);
  addButton_ = new QPushButton(QStringLiteral("添加"), root);
  QObject::connect(addButton_, &QPushButton::clicked, this, [this] { addButtonPressed(); });

  tableView_ = new ui::TableView(root);
  tableView_->setRowHeight(kRowHeight);
  tableView_->setTableFooterView(new QWidget);
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
}

// The field and its button across the top, the tags below, at the page's width.
void AddCircleItemViewController::viewDidLayoutSubviews() {
  // A layout can come before viewDidLoad has made the widgets; the field is made first there and
  // stands for all three.
  if (!tagText_) return;
  const int w = view()->width();
  // At a width of 320 the field spans x 10 to 240 and the button 250 to 310, which leaves 10
  // between them and at the right edge.
  tagText_->setGeometry(10, 10, w - 90, 34);
  addButton_->setGeometry(w - 70, 10, 60, 34);
  tableView_->setGeometry(0, 54, w, view()->height() - 54);
}

bool AddCircleItemViewController::eventFilter(QObject *watched, QEvent *event) {
  // The type first: the field is not reached while it is destroyed.
  if (event->type() == QEvent::KeyPress && watched == tagText_) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Key_Enter is the numeric keypad's key. The true that comes back ends the event here, so the
    // field does not handle the key as well.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return textFieldShouldReturn();
  }
  return BaseRootViewController::eventFilter(watched, event);
}

void AddCircleItemViewController::viewDidAppear(bool animated) {
  BaseRootViewController::viewDidAppear(animated);
  // Every row shows its delete control at once.
  tableView_->setEditing(true, true);
}

void AddCircleItemViewController::endEditing() {
  QWidget *focus = QApplication::focusWidget();
  // Only focus inside this page is dropped; isViewLoaded() comes first so that view() is not asked
  // for before the page has one.
  if (isViewLoaded() && focus && view()->isAncestorOf(focus)) focus->clearFocus();
}

bool AddCircleItemViewController::judgeReplyItemsWithStr(const QString &str) const {
  return !dataSource_.contains(str);
}

// The first check that fails shows its hint and returns, leaving the text in the field to be
// corrected; the field is cleared only after the tag was added.
void AddCircleItemViewController::addButtonPressed() {
  endEditing();
  const QString t = tagText_ ? tagText_->text() : QString();
  if (isBlankText(t)) {
    showHint(QStringLiteral("请输入标签"));
    return;
  }
  if (t.contains(QLatin1Char(' ')) || t.contains(QLatin1Char('\n'))) {
    showHint(QStringLiteral("标签不能包含空格和换行符"));
    return;
  }
  // Five characters pass and six are refused, which agrees with the hint's "less than 6".
  if (t.length() > kMaxTagLength) {
    showHint(QStringLiteral("标签字数需要小于6"));
    return;
  }
  // Also holds for a list that was handed in with more than six tags: nothing can be added until
  // deletions bring it below six.
  if (dataSource_.size() >= kMaxTags) {
    showHint(QStringLiteral("每个圈子最多6个标签"));
    return;
  }
  if (!judgeReplyItemsWithStr(t)) {
    showHint(QStringLiteral("已经有了相同的标签"));
    return;
  }
  // The list grows before the table is told, as the table takes its row count from it. The new row
  // is the last index: a third tag makes the size 3 and the row 2.
  dataSource_.append(t);
  tableView_->insertRowsAtIndexPaths({ui::IndexPath::indexPathForRow(int(dataSource_.size()) - 1, 0)}, ui::TableView::RowAnimation::Left);
  tagText_->clear();
}

bool AddCircleItemViewController::textFieldShouldReturn() {
  addButtonPressed();
  return true;
}

void AddCircleItemViewController::completeEdit() {
  endEditing();
  QString result;
  if (!dataSource_.isEmpty()) {
    // Each tag brings a leading comma and the first comma is cut afterwards: "a" and "b" give
    // ",a,b" and then "a,b". With no tags the result stays empty.
    for (const QString &tag : dataSource_) result += QLatin1Char(',') + tag;
    result.remove(0, 1);
    if (tableView_) tableView_->setEditing(false, true);
  }
  if (delegate_) delegate_->didFinishEditWithString(result);
  if (ui::NavigationController *nav = navigationController()) nav->popViewController(true);
}

int AddCircleItemViewController::numberOfRowsInSection(ui::TableView *, int) { return int(dataSource_.size()); }

ui::TableViewCell *AddCircleItemViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                      const ui::IndexPath &indexPath) {
  static const QString kIdentifier = QStringLiteral("lalalala");
  ui::TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(kIdentifier);
  if (!cell) cell = new AddCircleItemView::TagCell(kIdentifier);
  // A reused cell still has its earlier text, so it is set on each use; value() gives an empty
  // string for a row outside the list.
  cell->textLabel()->setText(dataSource_.value(indexPath.row));
  return cell;
}

void AddCircleItemViewController::commitEditingStyle(ui::TableView *tableView, ui::TableViewCell::EditingStyle style,
                                                     const ui::IndexPath &indexPath) {
  if (style != ui::TableViewCell::EditingStyle::Delete) return;
  if (indexPath.row < 0 || indexPath.row >= dataSource_.size()) return;
  endEditing();
  // The list shrinks first, so that the row count already fits when the table removes the row.
  dataSource_.removeAt(indexPath.row);
  tableView->deleteRowsAtIndexPaths({indexPath}, ui::TableView::RowAnimation::Right);
}

void AddCircleItemViewController::scrollViewDidScroll(ui::TableView *) { endEditing(); }
