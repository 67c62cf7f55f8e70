// The list's passes during a burst: they ask the table only for the rows
// that came, end in the rows a full reload shows, and a fresh list's first
// rows find their cells made.
#include <QTest>
#include <cmath>

#include "ChatListCell.h"
#include "ChatListScreenFixture.h"
#include "TabBarItem.h"

namespace {
// Counts what the table asks of its source.
class ChatPassesCountingList : public ChatListViewController {
 public:
  int heightAsks = 0;
  int cellAsks = 0;
  double heightForRowAtIndexPath(ui::TableView *t, const ui::IndexPath &p) override {
    ++heightAsks;
    return ChatListViewController::heightForRowAtIndexPath(t, p);
  }
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *t, const ui::IndexPath &p) override {
    ++cellAsks;
    return ChatListViewController::cellForRowAtIndexPath(t, p);
  }
};

// What one row shows.
struct ChatPassesRow {
  QString peer, name, detail, time;
  qint64 unread = 0;
  bool operator==(const ChatPassesRow &) const = default;
};
std::ostream &operator<<(std::ostream &os, const ChatPassesRow &r) {
  return os << r.peer.toStdString() << " '" << r.detail.toStdString() << "' " << r.time.toStdString() << " "
            << r.unread;
}
}  // namespace

class ChatListPassesTest : public ChatListScreenSuite {
 protected:
  // Turns the loop until the list has no pass pending.
  static void settle(ChatListViewController *list) {
    int count = -1;
    for (int i = 0; i < 100 && count != list->refreshCount(); ++i) {
      count = list->refreshCount();
      QCoreApplication::processEvents();
    }
  }
  // Every row's order, and what the cells on screen show, page by page from the top.
  static QList<ChatPassesRow> shown(ChatListViewController *list) {
    QList<ChatPassesRow> rows;
    ui::TableView *table = list->tableView();
    const int page = table->viewport()->height();
    for (int top = 0;; top += page) {
      table->setContentOffset(QPoint(0, top));
      for (const ui::IndexPath &p : table->indexPathsForVisibleRows()) {
        auto *cell = qobject_cast<ChatListCell *>(table->cellForRowAtIndexPath(p));
        if (!cell || p.row < rows.size()) continue;
        EXPECT_EQ(p.row, rows.size());
        rows.append({list->dataSource().value(p.row)->peer(), cell->name(), cell->detailMsg(), cell->time(),
                      cell->unreadCount()});
      }
      if (top + page >= table->contentHeight()) break;
    }
    table->setContentOffset(QPoint(0, 0));
    return rows;
  }
};

// A burst over a shown list: conversations new to it are inserted (one
// height asked each, no cell made off screen), the changed ones take their
// texts in place, and after the passes the rows, their order, texts, times
// and counts are field by field those a fresh list reads whole.
TEST_F(ChatListPassesTest, ABurstAsksOnlyTheNewRowsAndEndsAsAFullReload) {
  qint64 time = t0;
  for (int p = 0; p < 30; ++p) arrive(QStringLiteral("77%1").arg(5000 + p), QStringLiteral("旧-%1").arg(p), ++time);
  auto *list = showList<ChatPassesCountingList>();
  settle(list);
  ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 30);
  list->heightAsks = 0;
  list->cellAsks = 0;

  // 40 of the old conversations in a changing order, then 5 new ones that
  // are older than every row, so their rows come below the screen.
  for (int k = 0; k < 40; ++k) {
    const int p = (k * 7) % 30;
    arrive(QStringLiteral("77%1").arg(5000 + p), QStringLiteral("新-%1-%2").arg(k).arg(p), ++time);
  }
  for (int p = 0; p < 5; ++p) arrive(QStringLiteral("77%1").arg(6000 + p), QStringLiteral("早-%1").arg(p), t0 - 100 + p);
  list->onUnreadCountChanged();
  settle(list);
  ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 35);
  EXPECT_EQ(list->heightAsks, 5);
  EXPECT_EQ(list->cellAsks, 0);
  const QString badge = items.news->badgeValue();
  const QList<ChatPassesRow> afterBurst = shown(list);

  auto *fresh = showList<ChatListViewController>();
  settle(fresh);
  const QList<ChatPassesRow> reloaded = shown(fresh);
  ASSERT_EQ(reloaded.size(), 35);
  ASSERT_EQ(afterBurst.size(), reloaded.size());
  for (int row = 0; row < reloaded.size(); ++row) EXPECT_EQ(afterBurst[row], reloaded[row]) << "row " << row;
  EXPECT_EQ(reloaded.first().detail, QStringLiteral("新-39-3"));
  EXPECT_EQ(reloaded.last().peer, QStringLiteral("776000"));
  EXPECT_EQ(badge, items.news->badgeValue());
  EXPECT_EQ(badge, QStringLiteral("75"));
}

// A fresh list makes a screenful of cells while it waits: the rows of its
// first burst find them made and styled, and none is made in that turn.
TEST_F(ChatListPassesTest, AFreshListsFirstRowsFindTheirCellsMade) {
  auto *list = showList();
  ui::TableView *table = list->tableView();
  const int fit = int(std::ceil(table->viewport()->height() / ChatListCell::kRowHeight)) + 1;
  ASSERT_GT(fit, 5);
  ASSERT_TRUE(waitFor([&] { return table->cellWidgetCount() >= fit; }));
  // One a turn, up to a screen's height of them.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  const int made = table->cellWidgetCount();

  for (int p = 0; p < 200; ++p) arrive(QStringLiteral("77%1").arg(7000 + p), QStringLiteral("第%1条").arg(p), t0 + p);
  list->refreshDataSource();
  ASSERT_EQ(table->numberOfRowsInSection(0), 200);
  EXPECT_GE(table->visibleCells().size(), fit - 1);
  EXPECT_EQ(table->cellWidgetCount(), made);
  // The rest of the rows are read over the next passes, in the same cells.
  settle(list);
  EXPECT_EQ(table->cellWidgetCount(), made);
  auto *top = qobject_cast<ChatListCell *>(table->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0)));
  ASSERT_TRUE(top);
  EXPECT_EQ(top->detailMsg(), QStringLiteral("第199条"));
}
