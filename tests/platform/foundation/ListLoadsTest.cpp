// The loads of one list against the member's own changes: which answer sets
// the rows, which is dropped, which says to load again, in every order the
// answers and the changes can come; and the rows removed since a load left.
#include <gtest/gtest.h>

#include <vector>

#include "ListLoads.h"

namespace {

using Answer = ListLoads::Answer;

// One step of a case: a load leaves (its name), a change comes ("!"), or the
// answer of a named load lands and must get `expected`.
struct ListLoadsStep {
  enum Kind { Leave, Change, Land } kind;
  char load = 0;
  Answer expected = Answer::Take;
};

struct ListLoadsCase {
  const char *name;
  std::vector<ListLoadsStep> steps;
};

ListLoadsStep leave(char load) { return {ListLoadsStep::Leave, load}; }
ListLoadsStep change() { return {ListLoadsStep::Change}; }
ListLoadsStep land(char load, Answer expected) { return {ListLoadsStep::Land, load, expected}; }

}  // namespace

TEST(ListLoadsTest, EachAnswerIsTakenDroppedOrAskedAgainByWhatCameSinceItLeft) {
  const ListLoadsCase cases[] = {
      {"a lone load", {leave('a'), land('a', Answer::Take)}},
      {"a change before the load left", {change(), leave('a'), land('a', Answer::Take)}},
      {"a change after the load answered", {leave('a'), land('a', Answer::Take), change()}},
      {"a change while the load is out", {leave('a'), change(), land('a', Answer::LoadAgain)}},
      {"two changes while it is out", {leave('a'), change(), change(), land('a', Answer::LoadAgain)}},
      {"the load again after the change", {leave('a'), change(), land('a', Answer::LoadAgain), leave('b'),
                                            land('b', Answer::Take)}},
      {"a newer load overtakes", {leave('a'), leave('b'), land('b', Answer::Take), land('a', Answer::Drop)}},
      {"the older answers first", {leave('a'), leave('b'), land('a', Answer::Drop), land('b', Answer::Take)}},
      {"a change between two loads", {leave('a'), change(), leave('b'), land('a', Answer::Drop),
                                       land('b', Answer::Take)}},
      {"a change after two loads: only the newest asks again",
       {leave('a'), leave('b'), change(), land('a', Answer::Drop), land('b', Answer::LoadAgain)}},
      {"the newest first, after a change", {leave('a'), leave('b'), change(), land('b', Answer::LoadAgain),
                                             land('a', Answer::Drop)}},
  };
  for (const ListLoadsCase &c : cases) {
    SCOPED_TRACE(c.name);
    ListLoads loads;
    quint64 tickets[26] = {};
    for (const ListLoadsStep &s : c.steps) {
      switch (s.kind) {
        case ListLoadsStep::Leave:
          tickets[s.load - 'a'] = loads.leave();
          break;
        case ListLoadsStep::Change:
          loads.changed();
          break;
        case ListLoadsStep::Land:
          EXPECT_EQ(loads.land(tickets[s.load - 'a']), s.expected) << "load " << s.load;
          EXPECT_EQ(loads.current(tickets[s.load - 'a']), s.expected == Answer::Take) << "load " << s.load;
          break;
      }
    }
  }
}

TEST(ListLoadsTest, TakeRunsTheLoadAgainOnlyForTheNewestStaleAnswer) {
  ListLoads loads;
  int again = 0;
  const quint64 a = loads.leave();
  const quint64 b = loads.leave();
  loads.changed();
  EXPECT_FALSE(loads.take(a, [&] { ++again; }));
  EXPECT_EQ(again, 0);
  EXPECT_FALSE(loads.take(b, [&] {
    ++again;
    loads.leave();  // the page's load again leaves from inside
  }));
  EXPECT_EQ(again, 1);
  const quint64 c = loads.leave();
  EXPECT_TRUE(loads.take(c, [&] { ++again; }));
  EXPECT_EQ(again, 1);
}

TEST(ListLoadsTest, RemovedKeysAreThoseRemovedAfterTheLoadLeft) {
  ListLoads loads;
  loads.removed({"1"});
  const quint64 a = loads.leave();
  loads.removed({"2", "3"});
  const quint64 b = loads.leave();
  loads.removed({"4"});
  EXPECT_EQ(loads.removedSince(a), (QSet<QString>{"2", "3", "4"}));
  EXPECT_EQ(loads.removedSince(b), QSet<QString>{"4"});
  EXPECT_EQ(loads.land(b), Answer::LoadAgain) << "a removal is a change";
  const quint64 c = loads.leave();
  EXPECT_TRUE(loads.removedSince(c).isEmpty());
}
