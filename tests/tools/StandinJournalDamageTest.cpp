// A damaged journal loses nothing quietly: only a last line a kill cut short
// is dropped without a word. Any other damage (a line that is no change, a
// header whose base was altered) is kept aside as a copy, and the intact
// lines after it still count, each on the element it named.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>

#include "StandinStore.h"

namespace {

class StandinJournalDamageTest : public ::testing::Test {
 protected:
  QString file(const QString &name) const { return QDir(dir.path()).filePath(name); }
  QStringList copiesAside() const { return QDir(dir.path()).entryList({"family.journal.corrupt-*"}, QDir::Files); }
  QList<QByteArray> journalLines() const {
    QFile f(file("family.journal"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QList<QByteArray> lines;
    while (!f.atEnd()) lines << f.readLine();
    return lines;
  }
  void writeJournal(const QList<QByteArray> &lines) const {
    QFile f(file("family.journal"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QByteArray &l : lines) f.write(l);
  }
  static QJsonArray ids(const QJsonObject &doc) {
    QJsonArray out;
    for (const QJsonValue &v : doc.value("list").toArray()) out.append(v.toObject().value("ID"));
    return out;
  }

  // A journalled document and five answered changes, one a line: "n" 1, a
  // post put first, the post with ID 2 changed, the post with ID 3 removed,
  // "n" 2.
  void writeFamily() {
    StandinStore store(dir.path());
    ASSERT_TRUE(store.update("family", [](QJsonObject &d) {
      d.insert("padding", QString(StandinStore::kJournalFrom, QChar('p')));
      d.insert("list", QJsonArray{QJsonObject{{"ID", 1}}, QJsonObject{{"ID", 2}}, QJsonObject{{"ID", 3}}});
      return true;
    }));
    const std::function<void(QJsonObject &)> changes[] = {
        [](QJsonObject &d) { d.insert("n", 1); },
        [](QJsonObject &d) { auto l = d.value("list").toArray(); l.prepend(QJsonObject{{"ID", 5}}); d.insert("list", l); },
        [](QJsonObject &d) {
          auto l = d.value("list").toArray();
          auto p = l.at(2).toObject();
          p.insert("liked", true);
          l.replace(2, p);
          d.insert("list", l);
        },
        [](QJsonObject &d) { auto l = d.value("list").toArray(); l.removeAt(3); d.insert("list", l); },
        [](QJsonObject &d) { d.insert("n", 2); },
    };
    for (const auto &c : changes) ASSERT_TRUE(store.update("family", [&](QJsonObject &d) { c(d); return true; }));
    ASSERT_EQ(ids(store.document("family")), (QJsonArray{5, 1, 2}));
    ASSERT_EQ(journalLines().size(), 6);  // the header and one line a change
  }

  QTemporaryDir dir;
};

TEST_F(StandinJournalDamageTest, IntactLinesAfterDamageAreKeptAndTheDamageIsKeptAside) {
  struct Case {
    const char *what;
    std::function<void(QList<QByteArray> &)> damage;
    QJsonArray list;   // ids of the list afterwards
    bool likedTwo;     // the change of the post with ID 2 holds
    int n;
    bool keptAside;
  };
  const Case cases[] = {
      {"a line in the middle replaced by garbage", [](QList<QByteArray> &l) { l[2] = "#%&garbage%&#\n"; },
       QJsonArray{1, 2}, true, 2, true},
      {"one hex digit of the header's base changed",
       [](QList<QByteArray> &l) {
         const qsizetype at = l[0].indexOf("\"base\":\"") + 8;
         l[0][at] = l[0][at] == '0' ? '1' : '0';
       },
       QJsonArray{5, 1, 2}, true, 2, true},
      {"a whole last line that is no change", [](QList<QByteArray> &l) { l << "not a change\n"; },
       QJsonArray{5, 1, 2}, true, 2, true},
      {"a last line a kill cut short", [](QList<QByteArray> &l) { l << "[{\"p\":[\"n\"],\"v\":"; },
       QJsonArray{5, 1, 2}, true, 2, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());
    writeFamily();
    QList<QByteArray> lines = journalLines();
    c.damage(lines);
    writeJournal(lines);
    const QByteArray damaged = [&] {
      QFile f(file("family.journal"));
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    const QJsonObject read = StandinStore(dir.path()).document("family");
    EXPECT_EQ(ids(read), c.list);
    bool liked = false;
    for (const QJsonValue &v : read.value("list").toArray())
      if (v.toObject().value("liked").toBool()) {
        EXPECT_EQ(v.toObject().value("ID").toInt(), 2) << "a later change landed on another post";
        liked = true;
      }
    EXPECT_EQ(liked, c.likedTwo);
    EXPECT_EQ(read.value("n").toInt(), c.n);
    const QStringList aside = copiesAside();
    EXPECT_EQ(aside.size(), c.keptAside ? 1 : 0);
    if (c.keptAside && aside.size() == 1) {
      QFile copy(file(aside.first()));
      ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
      EXPECT_EQ(copy.readAll(), damaged) << "the copy is the journal as it was found";
    }

    // Read again, and after a further change: the same state, said once.
    {
      StandinStore again(dir.path());
      EXPECT_EQ(again.document("family"), read);
      again.update("family", [](QJsonObject &d) { d.insert("n", 3); return true; });
    }
    const QJsonObject later = StandinStore(dir.path()).document("family");
    EXPECT_EQ(ids(later), c.list);
    EXPECT_EQ(later.value("n").toInt(), 3);
    EXPECT_EQ(copiesAside().size(), c.keptAside ? 1 : 0);
  }
}

// Changes name records by their keys: records that swap places, change their
// key or leave from the middle still read back exactly, with no damage said.
TEST_F(StandinJournalDamageTest, RecordsThatMoveReadBackTheSameWithNoDamage) {
  StandinStore store(dir.path());
  ASSERT_TRUE(store.update("family", [](QJsonObject &d) {
    d.insert("padding", QString(StandinStore::kJournalFrom, QChar('p')));
    d.insert("list", QJsonArray{QJsonObject{{"ID", 1}, {"t", "a"}}, QJsonObject{{"ID", "2"}, {"t", "b"}},
                                QJsonObject{{"ID", 3}, {"t", "c"}}, "like", "like"});
    return true;
  }));
  const std::function<void(QJsonArray &)> changes[] = {
      [](QJsonArray &l) { const QJsonValue first = l.at(0); l.replace(0, l.at(1)); l.replace(1, first); },
      [](QJsonArray &l) { auto r = l.at(2).toObject(); r.insert("ID", 4); r.insert("t", "d"); l.replace(2, r); },
      [](QJsonArray &l) { l.removeAt(1); l.removeAt(2); },
      [](QJsonArray &l) { l.insert(1, QJsonObject{{"ID", 1}, {"t", "again"}}); },
  };
  for (const auto &c : changes) {
    ASSERT_TRUE(store.update("family", [&](QJsonObject &d) {
      QJsonArray l = d.value("list").toArray();
      c(l);
      d.insert("list", l);
      return true;
    }));
    EXPECT_EQ(StandinStore(dir.path()).document("family"), store.document("family"));
  }
  EXPECT_TRUE(copiesAside().isEmpty());
  EXPECT_TRUE(QFile::exists(file("family.journal")));
}

// Records without an "ID" (a circle's members, a post's likers, notes named
// by nothing but their content) are named by their own key in every change:
// after a damaged line, the changes that follow still reach the record they
// meant, never the one that now stands in its place.
TEST_F(StandinJournalDamageTest, RecordsWithoutAnIdAreFoundByTheirKeyAfterDamage) {
  struct Case {
    const char *what;
    std::function<QJsonObject(const char *name)> record;
    std::function<QJsonObject(QJsonObject)> changed;  // what the third record becomes
  };
  const Case cases[] = {
      {"circle members by cruid", [](const char *n) { return QJsonObject{{"cruid", n}, {"yl", 1}}; },
       [](QJsonObject r) { r.insert("yl", 2); return r; }},
      {"likers by CRUID", [](const char *n) { return QJsonObject{{"CRUID", n}, {"CRUName", n}}; },
       [](QJsonObject r) { r.insert("CRUName", "改名"); return r; }},
      {"notes by their content", [](const char *n) { return QJsonObject{{"content", n}, {"time", 7}}; },
       [](QJsonObject r) { r.insert("content", "改写"); return r; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());
    const QJsonObject a = c.record("a"), b = c.record("b"), cc = c.record("c"), d = c.record("d"), e = c.record("e");
    const auto list = [](const QJsonObject &doc) { return doc.value("list").toArray(); };
    {
      StandinStore store(dir.path());
      ASSERT_TRUE(store.update("family", [&](QJsonObject &doc) {
        doc.insert("padding", QString(StandinStore::kJournalFrom, QChar('p')));
        doc.insert("list", QJsonArray{a, b, cc, d});
        return true;
      }));
      // One line each: the first record goes, the third changes, the second
      // goes, a fifth comes last.
      const std::function<void(QJsonArray &)> changes[] = {
          [](QJsonArray &l) { l.removeAt(0); },
          [&](QJsonArray &l) { l.replace(1, c.changed(l.at(1).toObject())); },
          [](QJsonArray &l) { l.removeAt(0); },
          [&](QJsonArray &l) { l.append(e); },
      };
      for (const auto &change : changes)
        ASSERT_TRUE(store.update("family", [&](QJsonObject &doc) {
          QJsonArray l = list(doc);
          change(l);
          doc.insert("list", l);
          return true;
        }));
      ASSERT_EQ(list(store.document("family")), (QJsonArray{c.changed(cc), d, e}));
    }
    ASSERT_EQ(list(StandinStore(dir.path()).document("family")), (QJsonArray{c.changed(cc), d, e}))
        << "read back whole while nothing is damaged";

    // The first record's removal is lost: it stays, and only it.
    QList<QByteArray> lines = journalLines();
    ASSERT_EQ(lines.size(), 5);
    lines[1] = "#%&garbage%&#\n";
    writeJournal(lines);
    EXPECT_EQ(list(StandinStore(dir.path()).document("family")), (QJsonArray{a, c.changed(cc), d, e}));
    EXPECT_EQ(copiesAside().size(), 1);
  }
}

// A journal of the older code names such records by their place. While every
// line before applied, places still hold; after damage a place may name
// another record, so those lines are set aside as damage, never applied to
// whatever stands there now.
TEST_F(StandinJournalDamageTest, AnOlderJournalsLinesByPlaceAreSetAsideAfterDamage) {
  const auto member = [](const char *id, int role) { return QJsonObject{{"cruid", id}, {"yl", role}}; };
  {
    StandinStore store(dir.path());
    ASSERT_TRUE(store.update("family", [&](QJsonObject &doc) {
      doc.insert("padding", QString(StandinStore::kJournalFrom, QChar('p')));
      doc.insert("list", QJsonArray{member("a", 1), member("b", 1), member("c", 1)});
      return true;
    }));
    ASSERT_TRUE(store.update("family", [](QJsonObject &doc) { doc.insert("n", 1); return true; }));
  }
  QList<QByteArray> lines = journalLines();
  ASSERT_EQ(lines.size(), 2);
  lines << R"([{"p":["list",1,"yl"],"v":2}])"
           "\n"
        << "#%&garbage%&#\n"
        << R"([{"p":["list",2,"yl"],"v":3}])"
           "\n"
        << R"([{"p":["list"],"at":0,"del":1,"ins":[]}])"
           "\n"
        << R"([{"p":["n"],"v":5}])"
           "\n";
  writeJournal(lines);
  const QJsonObject read = StandinStore(dir.path()).document("family");
  EXPECT_EQ(read.value("list").toArray(), (QJsonArray{member("a", 1), member("b", 2), member("c", 1)}));
  EXPECT_EQ(read.value("n").toInt(), 5);
  EXPECT_EQ(copiesAside().size(), 1);
}

}  // namespace
