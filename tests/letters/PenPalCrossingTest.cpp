// The pen-pal page's lists asked again (a pull-down) just before each change
// the member makes to their rows, by a swipe, with the answers crossing in
// both orders: his own declaration he deleted from the board, or the pen pal
// he dropped, stays gone, and the list ends as the host has it.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

#include "Crossing.h"
#include "LeaveMessageTable.h"
#include "PenPalFixture.h"
#include "TabStrip.h"

namespace penpalcrossing {

using namespace penpaltest;

// A board of declarations, the member's own (100231) among them when `own`;
// 502 was published meanwhile when `later`.
std::string crossBoard(bool own, bool later) {
  QJsonArray data{declaration("500"), declaration("501")};
  if (own) data.insert(1, declaration("100231", "张伟"));
  if (later) data.append(declaration("502"));
  return lettertest::json(QJsonObject{{"Result", 1}, {"Message", ""}, {"Data", data}});
}

QStringList crossIds(const QVariantList &list) {
  QStringList out;
  for (const QVariant &v : list) out << Value::str(v.toMap().value(QStringLiteral("CRUID")));
  return out;
}

// One change of the table: the list before it and as the host has it after
// (with an entry new meanwhile).
struct Change {
  const char *name;
  bool friends;  // the pen pals' list; else the board
  std::string before, after;
  QString gone;  // the entry the change takes out
  QString actionType;
};

void PrintTo(const Change &c, std::ostream *os) { *os << c.name; }

const Change kChanges[] = {
    {"OwnDeclarationDeleted", false, crossBoard(true, false), crossBoard(false, true), "100231", "4"},
    {"PenPalDropped", true, listReply(700, 3, true, 0), listReply(701, 3, true, 0), "700", "3"},
};

class PenPalCrossingTest : public PenPalFixture,
                           public ::testing::WithParamInterface<std::tuple<Change, crossing::Order>> {
 protected:
  ui::TableView *table(const Change &c) {
    return c.friends ? page->myPencilFriendsTable() : static_cast<ui::TableView *>(page->leaveMessageTable());
  }
  // The entries the list's table shows, in order.
  QStringList shownIds(const Change &c) {
    pump();
    if (!c.friends) return crossIds(page->leaveMessageTable()->dataSources());
    QStringList out = crossIds(page->myPencilFriendsArr());
    if (page->numberOfRowsInSection(table(c), 1) != out.size()) out << "(rows and list differ)";
    return out;
  }
  // Swipes the row open and taps its delete button, as the member does.
  void swipeDelete(const Change &c) {
    const int row = int(shownIds(c).indexOf(c.gone));
    ASSERT_GE(row, 0);
    const ui::IndexPath path{c.friends ? 1 : 0, row};
    table(c)->showDeleteConfirmationForRowAtIndexPath(path);
    ui::TableViewCell *cell = table(c)->cellForRowAtIndexPath(path);
    ASSERT_TRUE(cell && cell->isShowingDeleteConfirmation());
    QTest::mouseClick(static_cast<QPushButton *>(cell->deleteConfirmationButton()), Qt::LeftButton);
  }
};

TEST_P(PenPalCrossingTest, TheEntryStaysGone) {
  const Change &change = std::get<0>(GetParam());
  const crossing::Order order = std::get<1>(GetParam());
  openPenPals(change.friends ? listReply(500, 2, false) : change.before);
  if (change.friends) {
    host.on(kList, {.body = change.before});
    TabStrip *strip = page->segmentControl();
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->segmentRect(1).center().toPoint());
    ASSERT_TRUE(waitFor(kList, 1)) << "the pen pals";
  }
  ASSERT_TRUE(shownIds(change).contains(change.gone));
  // The pull-down's answer is held; asked again, the host answers `after`.
  host.onSequence(kList, {{.body = change.before, .hold = true}, {.body = change.after}});
  const QString actionRoute = TestHost::withForm(kAction, "actionType", change.actionType);
  host.on(actionRoute, {.body = result(1), .hold = crossing::changeHeld(order)});

  crossing::run(order, {.host = host,
                        .loadRoutes = {kList},
                        .changeRoute = actionRoute,
                        .load = [&] { change.friends ? page->friendsPulledDown() : page->boardPulledDown(); },
                        .change = [&] { swipeDelete(change); },
                        .shownAtTap = false,
                        .shown = [&] { return !shownIds(change).contains(change.gone); },
                        .seen = [&] { return shownIds(change).join(",").toStdString(); },
                        .onLatest =
                            [&] {
                              const QJsonArray after = QJsonDocument::fromJson(QByteArray::fromStdString(change.after))
                                                           .object()
                                                           .value("Data")
                                                           .toArray();
                              return shownIds(change) == crossIds(after.toVariantList());
                            }});
}

INSTANTIATE_TEST_SUITE_P(Changes, PenPalCrossingTest,
                         ::testing::Combine(::testing::ValuesIn(kChanges), ::testing::ValuesIn(crossing::kOrders)),
                         [](const ::testing::TestParamInfo<std::tuple<Change, crossing::Order>> &info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  crossing::orderName(std::get<1>(info.param));
                         });

}  // namespace penpalcrossing
