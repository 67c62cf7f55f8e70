/*
 * One object serves as both data source and delegate: a test fills in row counts and optional
 * callbacks, calls makeTable(), acts on the table and reads the records back. Callbacks for
 * heights and the delete title fall back to the base delegate when unset. Committing an edit
 * changes the row counts first and then tells the table. The point helpers turn an index path into
 * a place on screen, so that tests can click where a row is drawn.
 */
#pragma once
// A table on screen in the phone window, fed by a scripted data source that
// counts the cells it had to create and records what the delegate heard.
#include <QScrollBar>
#include <functional>
#include <map>
#include <vector>

#include "TableView.h"
#include "UiFixture.h"

class ScriptedTable : public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  // One entry for each section, holding its number of rows; the default is a single section
  // without rows. Sections are looked up without a range check.
  std::vector<int> rows{0};
  std::function<double(const ui::IndexPath &)> height;        // none: the table's rowHeight
  std::function<double(int)> headerHeight;
  // When unset, no row can be edited.
  std::function<bool(const ui::IndexPath &)> editable;
  std::function<QString(const ui::IndexPath &)> deleteTitle;  // none: the table's own "删除"
  // Answers every request for a cell with null, before the reuse queue is tried, so created does
  // not move.
  bool giveNoCell = false;
  // Goes up only when the queue had no cell to offer, which lets a test tell reuse from creation.
  int created = 0;
  std::vector<ui::IndexPath> selected, deselected, committed;
  std::map<int, int> headersAsked;
  int wheeledToTop = 0;

  int numberOfSectionsInTableView(ui::TableView *) override { return int(rows.size()); }
  int numberOfRowsInSection(ui::TableView *, int section) override { return rows[size_t(section)]; }
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &p) override {
    if (giveNoCell) return nullptr;
    ui::TableViewCell *cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("Row"));
    if (!cell) {
      cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Default, QStringLiteral("Row"));
      ++created;
    }
    // Section 1, row 2 reads "1-2". It is written on reused cells too, which otherwise would keep
    // their former row's text.
    cell->textLabel()->setText(QStringLiteral("%1-%2").arg(p.section).arg(p.row));
    return cell;
  }
  bool canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &p) override { return editable && editable(p); }
  void commitEditingStyle(ui::TableView *table, ui::TableViewCell::EditingStyle, const ui::IndexPath &p) override {
    committed.push_back(p);
    // Lowered before the table is told, so that a table asking for the count during the deletion
    // gets the new one: a section of 3 answers 2.
    --rows[size_t(p.section)];
    table->deleteRowsAtIndexPaths({p});
  }
  double heightForRowAtIndexPath(ui::TableView *t, const ui::IndexPath &p) override {
    return height ? height(p) : ui::TableViewDelegate::heightForRowAtIndexPath(t, p);
  }
  double heightForHeaderInSection(ui::TableView *t, int s) override {
    return headerHeight ? headerHeight(s) : ui::TableViewDelegate::heightForHeaderInSection(t, s);
  }
  // Builds a new label at each call and counts the calls by section. The object name, such as
  // "header1", lets a test find the label among the table's children.
  QWidget *viewForHeaderInSection(ui::TableView *, int s) override {
    ++headersAsked[s];
    auto *label = new QLabel(QStringLiteral("组%1").arg(s));
    label->setObjectName(QStringLiteral("header%1").arg(s));
    return label;
  }
  QString titleForDeleteConfirmationButtonForRowAtIndexPath(ui::TableView *t, const ui::IndexPath &p) override {
    return deleteTitle ? deleteTitle(p) : ui::TableViewDelegate::titleForDeleteConfirmationButtonForRowAtIndexPath(t, p);
  }
  void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &p) override { selected.push_back(p); }
  void didDeselectRowAtIndexPath(ui::TableView *, const ui::IndexPath &p) override { deselected.push_back(p); }
  void scrollViewDidWheelToTop(ui::TableView *) override { ++wheeledToTop; }
};

class TableFixture : public UiFixture {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 440;

  // Has to run before the helpers below, which use the table without checking it for null.
  void makeTable(ui::TableView::Style style = ui::TableView::Style::Plain) {
    table = new ui::TableView(style, root->view());
    table->setGeometry(0, 0, kWidth, kHeight);
    table->show();
    table->setDataSource(&source);
    table->setDelegate(&source);
  }
  QString textAt(const ui::IndexPath &p) const {
    ui::TableViewCell *cell = table->cellForRowAtIndexPath(p);
    // A row for which the table returns no cell gives an empty string, the same as a cell without
    // text.
    return cell ? cell->textLabel()->text() : QString();
  }
  // A point of the viewport, in window coordinates, for clicks through the window.
  QPoint windowPoint(QPoint viewportPoint) const {
    return table->viewport()->mapTo(window.get(), viewportPoint);
  }
  QPoint rowCenter(const ui::IndexPath &p) const {
    // The row's rectangle is in content coordinates, so the scroll offset is taken off: a centre
    // at y = 500 with the table scrolled by 200 lies at 300 in the viewport. Pass the result
    // through windowPoint() before clicking in the window.
    return table->rectForRowAtIndexPath(p).translated(0, -table->contentOffset().y()).center();
  }

  ScriptedTable source;
  ui::TableView *table = nullptr;
};
