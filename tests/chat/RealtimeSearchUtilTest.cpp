// The conversation search util: what matches, where each step runs, and
// that the member always ends up with the matches of the last keystroke.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <memory>

#include "RealtimeSearchUtil.h"
#include "TestSupport.h"

namespace {

// A list row as the chat list will hand it: an object and its shown name
// (nothing for a group whose extras hold only "isPublic").
struct SearchTestRow {
  QString peer;
  // A missing name and an empty one both fail to match any text with characters in it, yet an
  // empty search text still returns both rows.
  std::optional<QString> name;
};

class RealtimeSearchUtilTest : public ::testing::Test {
 protected:
  // The util is shared by the tests, so anything set on it, such as the thread hook, has to be
  // taken off again before a test ends.
  RealtimeSearchUtil *util = RealtimeSearchUtil::currentUtil();

  void settle() {
    // The order matters: the searches must finish first, and then the main thread's events are
    // run, because results are delivered there. The other way round, a result could still be
    // waiting when the checks run.
    util->waitForQueuedSearches();
    QCoreApplication::processEvents();
  }
  // Searches names and gives back the peers the callback got.
  std::optional<QStringList> searchRows(const QList<SearchTestRow> *rows, const QString &text) {
    // Stays without a value if the callback never runs or is given nothing, so the caller can tell
    // both from a search with no matches, which gives an empty list.
    std::optional<QStringList> got;
    int calls = 0;
    util->realtimeSearchWithSource<SearchTestRow>(
        rows, text, [](const SearchTestRow &row) { return row.name; },
        [&](const std::optional<QList<SearchTestRow>> &results) {
          ++calls;
          if (!results) return;
          got = QStringList();
          for (const SearchTestRow &r : *results) got->append(r.peer);
        });
    // The callback writes to local variables by reference, so the search has to be settled before
    // this function returns.
    settle();
    EXPECT_LE(calls, 1);
    return got;
  }
};

// The order of the rows is part of the test, since matches are expected in the order of this list.
// Upper and lower case are mixed so that both directions of case folding are covered.
const QList<SearchTestRow> kSearchRows = {
    {QStringLiteral("1001"), QStringLiteral("zhang wei")},
    {QStringLiteral("1002"), QStringLiteral("诚信小组")},
    {QStringLiteral("group-public"), QStringLiteral("")},  // only "isPublic": no name
    {QStringLiteral("bot1"), QStringLiteral("Helper Bot")},
    {QStringLiteral("1003"), std::nullopt},  // an item that does not answer
    {QStringLiteral("1004"), QStringLiteral("WEI ming")},
};

TEST_F(RealtimeSearchUtilTest, MatchesByShownNameIgnoringCaseInSourceOrder) {
  struct Case {
    const char *name;
    QString text;
    QStringList peers;
  };
  // Matching is by substring: "g w" finds "zhang wei" across its blank, and a lone blank is a real
  // search text that finds the three names containing one. Only the empty text returns every row,
  // including the one without a name.
  const Case cases[] = {
      {"empty text gives all", QStringLiteral(""), {"1001", "1002", "group-public", "bot1", "1003", "1004"}},
      {"upper-case text finds lower-case names", QStringLiteral("WEI"), {"1001", "1004"}},
      {"lower-case text finds upper-case names", QStringLiteral("bot"), {"bot1"}},
      {"anywhere in the name", QStringLiteral("g w"), {"1001"}},
      {"Chinese", QStringLiteral("小组"), {"1002"}},
      {"no match", QStringLiteral("xyz"), {}},
      {"a blank matches names with blanks only", QStringLiteral(" "), {"1001", "bot1", "1004"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = searchRows(&kSearchRows, c.text);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.peers);
  }
}

TEST_F(RealtimeSearchUtilTest, MissingListOrTextAnswersAtOnceWithTheListUnchanged) {
  int calls = 0;
  std::optional<QList<SearchTestRow>> got;
  const auto block = [&](const std::optional<QList<SearchTestRow>> &results) {
    ++calls;
    got = results;
  };
  const auto name = [](const SearchTestRow &row) { return row.name; };
  util->realtimeSearchWithSource<SearchTestRow>(nullptr, QStringLiteral("wei"), name, block);
  // There is no settle() before this check, so the callback must have run inside the call itself.
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(got.has_value()) << "no list: the callback gets nothing";

  // A null QString is not the same as the empty text used in the cases above. It counts as no text
  // and is answered at once, without a search.
  util->realtimeSearchWithSource<SearchTestRow>(&kSearchRows, QString(), name, block);
  EXPECT_EQ(calls, 2);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->size(), kSearchRows.size());

  // No callback: nothing to do and nothing started.
  QThread *before = util->searchThread();
  util->realtimeSearchWithSource<SearchTestRow>(&kSearchRows, QStringLiteral("wei"), name, {});
  // The util still reports the same thread, so no new one was started for a search nobody would
  // hear about.
  EXPECT_EQ(util->searchThread(), before);
  settle();
  EXPECT_EQ(calls, 2);
}

TEST_F(RealtimeSearchUtilTest, TextsWithoutAnOperationMatchThemselvesOtherItemsNever) {
  // With no name function given, a text serves as its own name. "alpha" is found in "Alpha" and at
  // the start of "ALPHABET", but not in "beta".
  const QStringList texts = {QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("ALPHABET")};
  std::optional<QList<QString>> got;
  util->realtimeSearchWithSource<QString>(&texts, QStringLiteral("alpha"), {},
                                          [&](const std::optional<QList<QString>> &r) { got = r; });
  settle();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, (QList<QString>{QStringLiteral("Alpha"), QStringLiteral("ALPHABET")}));

  const QList<int> numbers = {1, 2, 3};
  std::optional<QList<int>> gotNumbers;
  util->realtimeSearchWithSource<int>(&numbers, QStringLiteral("1"), {},
                                      [&](const std::optional<QList<int>> &r) { gotNumbers = r; });
  settle();
  ASSERT_TRUE(gotNumbers.has_value());
  // A number is not turned into text for matching, so "1" does not find 1. The answer is an empty
  // list, not a missing one.
  EXPECT_TRUE(gotNumbers->isEmpty());
}

TEST_F(RealtimeSearchUtilTest, NamesAreReadOnTheCallingThreadResultsArriveOnTheMain) {
  QList<QThread *> nameThreads;
  QThread *resultThread = nullptr;
  QThread *searchThread = nullptr;
  util->realtimeSearchWithSource<SearchTestRow>(
      &kSearchRows, QStringLiteral("wei"),
      [&](const SearchTestRow &row) {
        // Notes the thread of each name lookup. The list needs no lock because these calls are
        // expected to happen one after another on the calling thread.
        nameThreads << QThread::currentThread();
        return row.name;
      },
      [&](const std::optional<QList<SearchTestRow>> &) { resultThread = QThread::currentThread(); });
  searchThread = util->searchThread();
  // Checked before settle(), so the six lookups must have been made before the call returned. The
  // search thread works on names already read and does not call back for them.
  EXPECT_EQ(nameThreads.size(), kSearchRows.size()) << "the snapshot is taken during the call";
  ASSERT_NE(searchThread, nullptr);
  EXPECT_NE(searchThread, QThread::currentThread());
  settle();
  for (QThread *t : nameThreads) EXPECT_EQ(t, QCoreApplication::instance()->thread());
  // The callback has to arrive on the application's thread, so it can touch widgets directly.
  EXPECT_EQ(resultThread, QCoreApplication::instance()->thread());
  EXPECT_EQ(util->searchQueueLabel(), QStringLiteral("cn.realtimeSearch.queue"));
}

TEST_F(RealtimeSearchUtilTest, QuickKeystrokesEndWithTheMatchesOfTheLast) {
  // Each keystroke a new thread; whatever order they queue in, what the
  // member sees last is the matches of what was typed last.
  QList<SearchTestRow> rows;
  // The names run from "name 0" to "name 1999", so the final text "1999" matches exactly one row,
  // while the shorter texts before it match many.
  for (int i = 0; i < 2000; ++i) rows.append({QString::number(i), QStringLiteral("name %1").arg(i)});
  // The texts grow, shrink and repeat, as when a member types and deletes, so an older search can
  // have far more matches than the last one.
  const QStringList typed = {QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("123"), QStringLiteral("12"),
                             QStringLiteral("1"), QStringLiteral("19"), QStringLiteral("199"), QStringLiteral("1999")};
  for (int round = 0; round < 5; ++round) {
    QStringList shown;
    QList<QThread *> threads;
    for (const QString &text : typed) {
      util->realtimeSearchWithSource<SearchTestRow>(
          &rows, text, [](const SearchTestRow &row) { return row.name; },
          [&](const std::optional<QList<SearchTestRow>> &results) {
            // Each result replaces the previous one, as a list on screen would, so after settling
            // shown holds whatever arrived last. An outdated result arriving late would therefore
            // be noticed.
            shown.clear();
            for (const SearchTestRow &r : *results) shown << r.peer;
          });
      threads << util->searchThread();
    }
    settle();
    EXPECT_EQ(shown, QStringList{QStringLiteral("1999")}) << "round " << round;
    // Eight keystrokes must give eight different thread pointers; a thread used twice would make
    // the set smaller.
    EXPECT_EQ(QSet<QThread *>(threads.begin(), threads.end()).size(), typed.size()) << "a thread per keystroke";
  }
}

TEST_F(RealtimeSearchUtilTest, AnEarlierSearchQueuedLateDoesNotReplaceTheLast) {
  QSemaphore arrived, release;
  // Sequence numbers go up by one per search, so the next search can be picked out before it
  // starts.
  const quint64 first = util->lastSearchSequence() + 1;
  // The hook runs on the search threads and blocks only the chosen sequence; the other searches
  // pass straight through. It refers to local semaphores, so it must be removed, and the held
  // thread finished, before the test ends.
  util->setSearchThreadHook([&arrived, &release, first](quint64 sequence) {
    if (sequence != first) return;
    arrived.release();
    release.acquire();
  });
  QStringList shown;
  const auto typeText = [&](const QString &text) {
    util->realtimeSearchWithSource<SearchTestRow>(
        &kSearchRows, text, [](const SearchTestRow &row) { return row.name; },
        [&](const std::optional<QList<SearchTestRow>> &results) {
          shown.clear();
          for (const SearchTestRow &r : *results) shown << r.peer;
        });
  };
  typeText(QStringLiteral("w"));  // held back before it queues
  // Kept now, because the next search replaces the thread the util reports.
  QThread *held = util->searchThread();
  arrived.acquire();  // past its cancel check, not yet queued
  typeText(QStringLiteral("wei m"));
  // Waits for the second search's thread, not the held one, so the second search has been queued
  // before the hook is removed.
  util->searchThread()->wait();
  // The first thread is already inside the hook, waiting on the semaphore, so removing the hook
  // does not set it free.
  util->setSearchThreadHook({});
  // Only the second search can have run so far.
  EXPECT_TRUE(TestSupport::waitUntil([&] { return !shown.isEmpty(); }));
  // "wei m" matches only 1004, while "w" would give 1001 and 1004, so the two results cannot be
  // confused.
  EXPECT_EQ(shown, QStringList{QStringLiteral("1004")});
  release.release();
  // The held thread must end first, since only then has the late search had its chance to queue.
  // settle() can then deliver anything it produced.
  held->wait();
  settle();
  EXPECT_EQ(shown, QStringList{QStringLiteral("1004")}) << "the first keystroke's late result is dropped";
}

TEST_F(RealtimeSearchUtilTest, StopLetsAQueuedSearchReportAndStopsNothingElse) {
  std::optional<QList<SearchTestRow>> got;
  util->realtimeSearchWithSource<SearchTestRow>(
      &kSearchRows, QStringLiteral("bot"), [](const SearchTestRow &row) { return row.name; },
      [&](const std::optional<QList<SearchTestRow>> &r) { got = r; });
  // Without this wait the stop could reach the search before it has queued, and a result would no
  // longer be certain.
  util->searchThread()->wait();  // it has queued its task
  util->realtimeSearchStop();
  settle();
  ASSERT_TRUE(got.has_value());
  // Only "Helper Bot" contains the text, so a full list here would mean that the search had been
  // skipped and not completed.
  EXPECT_EQ(got->size(), 1);
}

TEST_F(RealtimeSearchUtilTest, SearchStringInString) {
  struct Case {
    QString search, from;
    bool found;
  };
  // Empty and null strings are kept apart. An empty search text is found in any string that
  // exists, even an empty one, but a null on either side is never a match, as the last three cases
  // show.
  const Case cases[] = {
      {QStringLiteral(""), QStringLiteral("abc"), true},
      {QStringLiteral(""), QStringLiteral(""), true},
      {QStringLiteral("B"), QStringLiteral("abc"), true},
      {QStringLiteral("abc"), QStringLiteral("xABCx"), true},
      {QStringLiteral("d"), QStringLiteral("abc"), false},
      {QStringLiteral("a"), QStringLiteral(""), false},
      {QString(), QStringLiteral("abc"), false},
      {QStringLiteral("a"), QString(), false},
      {QStringLiteral(""), QString(), false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(util->realtimeSearchString(c.search, c.from), c.found)
        << c.search.toStdString() << " in " << c.from.toStdString();
  }
}

}  // namespace
