// A large state document takes each change as what it changed: a like beside
// megabytes of comments leaves the document file alone and appends a line,
// and every kind of change reads back the same after a restart, a kill in the
// middle of a line, or a fold interrupted before its journal went.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

#include "CircleKit.h"
#include "SignedInRoutes.h"
#include "StandinStore.h"

// A namespace of its own: the test programs are built in unity batches.
namespace standin_journal_test {

// Renaming a new file over a path gives that path another inode, while appending to a file keeps
// its inode, so two equal results mean the file was not replaced in between. A path that cannot be
// examined gives 0.
ino_t journalTestInode(const QString &path) {
  struct stat st{};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// A missing file counts as 0 bytes, so a journal not yet begun, or one just folded away, can be
// measured and subtracted like any other.
qint64 journalTestSize(const QString &path) { return QFileInfo(path).exists() ? QFileInfo(path).size() : 0; }

// The body is empty on purpose: these tests get a suite name of their own, while the host and its
// signed-in members come from the base fixture.
class StandinJournalRoutesTest : public SignedInRoutes {};

TEST_F(StandinJournalRoutesTest, AnUnrelatedLikeWritesWhatItChangesNotTheCommentsBeside) {
  // Seeding comes first because the update below only enlarges posts that already exist; it adds
  // none.
  circlekit::ensureSeeded(host->store());
  // 4 MB of comments on the circle's other posts.
  ASSERT_TRUE(host->store().update(circlekit::kDocument, [](QJsonObject &doc) {
    // Each toObject() and toArray() hands out a copy, so every level changed below has to be put
    // back into its parent, from the floors up to the document. Leaving out one of these steps
    // would lose the comments without an error.
    QJsonArray circles = doc.value("circles").toArray();
    for (qsizetype c = 0; c < circles.size(); ++c) {
      QJsonObject circle = circles.at(c).toObject();
      QJsonArray posts = circle.value("posts").toArray();
      for (qsizetype p = 0; p < posts.size(); ++p) {
        QJsonObject post = posts.at(p).toObject();
        // This post is the one liked below, so it stays as seeded and the bulk lies beside it.
        // Going through QVariant matches the ID whether it is stored as a number or as a string.
        if (post.value("ID").toVariant().toString() == "3203") continue;
        QJsonArray floors;
        // The character takes three bytes in UTF-8, so one comment is about 4,500 bytes and 400 of
        // them about 1.8 MB. Three posts filled this way pass the 4'000'000 bytes checked below.
        for (int i = 0; i < 400; ++i)
          floors.append(QJsonObject{{"ID", i}, {"DiscussCRUID", "1002417"}, {"discussContent", QString(1500, QChar(u'评'))}});
        post.insert("floors", floors);
        posts.replace(p, post);
      }
      circle.insert("posts", posts);
      circles.replace(c, circle);
    }
    doc.insert("circles", circles);
    return true;
  }));
  const QString file = QDir(state.path()).filePath("circles.json");
  const QString journal = QDir(state.path()).filePath("circles.journal");
  ASSERT_GT(journalTestSize(file), 4'000'000);
  // Both measurements are taken after the bulk update, which may itself have replaced the file or
  // added to the journal. What is compared later is therefore the like alone.
  const ino_t inode = journalTestInode(file);
  const qint64 journalBefore = journalTestSize(journal);

  const QJsonObject liked = post("API/AddSincerityRingZan", {{"CRUID", kZhang}, {"srID", "3203"}}, zhangToken);
  ASSERT_EQ(liked.value("Result").toInt(), 1) << QJsonDocument(liked).toJson().toStdString();

  // The two checks belong together: the document file is still the same one, and the journal grew
  // by less than 2048 bytes, which is less than half of a single added comment. No comment can
  // have been written along with the like.
  EXPECT_EQ(journalTestInode(file), inode) << "the whole document was written again";
  EXPECT_LT(journalTestSize(journal) - journalBefore, 2048);

  // The host ends before a second store opens its folder, so what is read below comes from disk
  // and not from the running host.
  host.reset();
  StandinStore reread(state.path());
  bool likedAfterRestart = false;
  qsizetype comments = 0;
  for (const QJsonValue &c : reread.document(circlekit::kDocument).value("circles").toArray())
    for (const QJsonValue &p : c.toObject().value("posts").toArray()) {
      // Comments are summed over all posts, the liked one included, so the check below is a lower
      // bound: at least one post's full set of 400 has to come back.
      comments += p.toObject().value("floors").toArray().size();
      if (p.toObject().value("ID").toVariant().toString() == "3203")
        likedAfterRestart = p.toObject().value("likes").toArray().contains(QJsonValue(kZhang));
    }
  EXPECT_TRUE(likedAfterRestart);
  EXPECT_GE(comments, 400);
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty folder that is
// deleted afterwards.
class StandinJournalStoreTest : public ::testing::Test {
 protected:
  // Builds a new store on every call, so the answer is loaded from the files as after a restart
  // and owes nothing to the memory of the store under test.
  QJsonObject reread() const { return StandinStore(dir.path()).document("family"); }
  QString file(const char *name) const { return QDir(dir.path()).filePath(QLatin1String(name)); }
  QTemporaryDir dir;
};

// A change of each shape, on a document large enough to be journalled.
TEST_F(StandinJournalStoreTest, EveryKindOfChangeReadsBackTheSameAfterARestart) {
  StandinStore store(dir.path());
  ASSERT_TRUE(store.update("family", [](QJsonObject &doc) {
    // The padding alone is kJournalFrom characters of one byte each, which makes the document
    // large enough that the small changes below are journalled.
    doc.insert("padding", QString(StandinStore::kJournalFrom, QChar('p')));
    doc.insert("list", QJsonArray{1, 2, 3, 4, 5});
    doc.insert("nested", QJsonObject{{"a", QJsonObject{{"b", QJsonArray{QJsonObject{{"c", 1}}}}}}, {"gone", true}});
    return true;
  }));
  struct Change {
    const char *what;
    std::function<void(QJsonObject &)> apply;
  };
  // The order matters, because each change works on the result of the one before. The list goes
  // from [1,2,3,4,5] to [0,1,2,3,4,5], gains "six", loses the 3 at index 3, and becomes
  // [0,10,2,4,[7],"six"]. Only then may it turn into a string, since the list changes need an
  // array to work on.
  const std::vector<Change> changes{
      {"insert first", [](QJsonObject &d) { auto l = d.value("list").toArray(); l.prepend(0); d.insert("list", l); }},
      {"append", [](QJsonObject &d) { auto l = d.value("list").toArray(); l.append("six"); d.insert("list", l); }},
      {"remove in the middle", [](QJsonObject &d) { auto l = d.value("list").toArray(); l.removeAt(3); d.insert("list", l); }},
      {"replace two", [](QJsonObject &d) { auto l = d.value("list").toArray(); l.replace(1, 10); l.replace(4, QJsonArray{7}); d.insert("list", l); }},
      {"deep key", [](QJsonObject &d) {
         // Copies are taken down to the innermost object and put back on the way up. One existing
         // key changes and one key is added in the same object, four levels below the root.
         auto n = d.value("nested").toObject();
         auto a = n.value("a").toObject();
         auto b = a.value("b").toArray();
         auto c = b.at(0).toObject();
         c.insert("c", 2);
         c.insert("new", "新");
         b.replace(0, c);
         a.insert("b", b);
         n.insert("a", a);
         d.insert("nested", n);
       }},
      {"remove a key", [](QJsonObject &d) { auto n = d.value("nested").toObject(); n.remove("gone"); d.insert("nested", n); }},
      {"change a type", [](QJsonObject &d) { d.insert("list", "no longer a list"); }},
      {"new key at the top", [](QJsonObject &d) { d.insert("added", QJsonObject{{"x", QJsonValue::Null}}); }},
  };
  const QString document = file("family.json");
  // Taken after the first update, which creates the file, and before the changes that must leave
  // it alone.
  const ino_t inode = journalTestInode(document);
  for (const Change &c : changes) {
    ASSERT_TRUE(store.update("family", [&](QJsonObject &d) { c.apply(d); return true; })) << c.what;
    // Reading back inside the loop replays a journal that is one change longer each time, so a
    // failure names the first shape that does not survive.
    EXPECT_EQ(reread(), store.document("family")) << c.what;
  }
  EXPECT_EQ(journalTestInode(document), inode);
  EXPECT_LT(journalTestSize(file("family.journal")), 4096);
}

TEST_F(StandinJournalStoreTest, AKillInTheMiddleOfALineLosesOnlyThatUnansweredChange) {
  QJsonObject expected;
  {
    StandinStore store(dir.path());
    store.update("family", [](QJsonObject &d) { d.insert("padding", QString(StandinStore::kJournalFrom, QChar('p'))); return true; });
    store.update("family", [](QJsonObject &d) { d.insert("n", 1); return true; });
    // Taken once n is 1, the last change the store answered; the cut line added below must not
    // alter it.
    expected = store.document("family");
  }
  QFile journal(file("family.journal"));
  ASSERT_TRUE(journal.open(QIODevice::Append));
  // The line stops before its value and has no newline, as when the process dies during the write.
  journal.write("[{\"p\":[\"n\"],\"v\":");
  journal.close();
  EXPECT_EQ(reread(), expected);
  // The cut line is gone, so what comes after it reads again.
  {
    // Were the fragment still at the end of the journal, the new line would be joined to it,
    // neither could be parsed, and n would read back as 1 instead of 3.
    StandinStore store(dir.path());
    store.update("family", [](QJsonObject &d) { d.insert("n", 3); return true; });
  }
  EXPECT_EQ(reread().value("n").toInt(), 3);
}

TEST_F(StandinJournalStoreTest, AJournalOutgrowingItsDocumentIsFoldedIntoIt) {
  StandinStore store(dir.path());
  store.update("family", [](QJsonObject &d) { d.insert("padding", QString(StandinStore::kJournalFrom, QChar('p'))); return true; });
  // Each round adds a new key of 4,096 characters. A journal that was never folded would end up
  // holding all 40 values, at least 163,840 bytes.
  for (int i = 0; i < 40; ++i)
    store.update("family", [&](QJsonObject &d) { d.insert("big" + QString::number(i), QString(4096, QChar('b'))); return true; });
  EXPECT_LT(journalTestSize(file("family.journal")), journalTestSize(file("family.json")));
  EXPECT_EQ(reread(), store.document("family"));

  // A fold a kill cut after the new document but before its journal went:
  // the old journal names the old document and is not applied twice.
  QFile folded(file("family.json"));
  // Writes by hand what such an interrupted fold leaves behind: a document that already holds all
  // 40 changes.
  ASSERT_TRUE(folded.open(QIODevice::WriteOnly | QIODevice::Truncate));
  folded.write(QJsonDocument(store.document("family")).toJson());
  folded.close();
  QFile stale(file("family.journal"));
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // The header's base does not belong to the document just written. The one change names big0, a
  // key that document holds, so that applying it could show in the comparison below.
  stale.write("{\"base\":\"0000\"}\n[{\"p\":[\"big0\"]}]\n");
  stale.close();
  EXPECT_EQ(reread(), store.document("family"));
}

// Each kind of document the host journals, grown and changed over many lines
// as its routes change it, reads back exactly as written: keyed objects that
// grow one key a line (sessions, letters, the supply posts' state), lists that
// grow at either end (supply posts first, comments last), and changes inside
// and between their elements.
TEST_F(StandinJournalStoreTest, EachKindOfDocumentReadsBackAsWrittenOverManyLines) {
  // A change depends only on the document and on the step, which runs from 0 to 239, so a failure
  // at a given step can be repeated.
  struct Kind {
    const char *what;
    std::function<void(QJsonObject &doc, int step)> change;
  };
  const QString bulk(1000, QChar('x'));
  const std::vector<Kind> kinds{
      {"sessions", [](QJsonObject &doc, int step) {
         QJsonObject tokens = doc.value("tokens").toObject();
         QJsonObject members = doc.value("members").toObject();
         // Other members' sessions from before, so the document is journalled.
         for (int i = 0; step == 0 && i < 600; ++i) {
           // The number is padded on the left to 64 characters with 'a', so number 599 becomes 61
           // times 'a' and then 599. The 600 keys are distinct and equally long.
           const QString key = QStringLiteral("%1").arg(i, 64, 10, QChar('a'));
           tokens.insert(key, QJsonObject{{"member", QString::number(300000 + i)}, {"lastUsed", 1.7e9}});
           members.insert(QString::number(300000 + i), QJsonArray{key});
         }
         // The sessions go round 97 members, so steps 5, 102 and 199 all belong to member 100005
         // and the later ones extend a list that already exists.
         const QString member = QString::number(100000 + step % 97);
         QJsonArray mine = members.value(member).toArray();
         if (mine.size() >= 5) tokens.remove(mine.takeAt(0).toString());
         // Step 12 gives 12121212 followed by 56 times 'f'. The trailing 'f' keeps these keys
         // apart from the ones filled with 'a' at step 0.
         const QString key = QString::number(step).repeated(4).left(64).leftJustified(64, 'f');
         mine.append(key);
         tokens.insert(key, QJsonObject{{"member", member}, {"lastUsed", 1.7e9 + step}});
         members.insert(member, mine);
         doc.insert("tokens", tokens);
         doc.insert("members", members);
       }},
      {"letters", [&bulk](QJsonObject &doc, int step) {
         QJsonObject items = doc.value("items").toObject();
         // Every third step writes over the letter of the step before instead of adding one: step
         // 5 stores letter 4 again, with state "4".
         const QString id = QString::number(step % 3 == 2 ? step - 1 : step);
         // Step 6 removes letter 3. Step 20 asks for letter 17, which never existed because step
         // 17 wrote letter 16, so that step changes nothing but "next".
         if (step % 7 == 6) items.remove(QString::number(step - 3));
         else items.insert(id, QJsonObject{{"ID", id}, {"content", bulk}, {"sState", step % 3 == 2 ? "4" : "1"}});
         doc.insert("items", items);
         doc.insert("next", step + 1);
       }},
      {"supply posts", [&bulk](QJsonObject &doc, int step) {
         QJsonArray posts = doc.value("posts").toArray();
         // At step 4 the posts are 3, 2, 1, 0 and post 1 leaves from the middle; the other steps
         // put a post first.
         if (step % 5 == 4 && posts.size() > 2) posts.removeAt(2);
         else posts.prepend(QJsonObject{{"ID", step}, {"Content", bulk}, {"Img", ""}});
         // At step 3 the post just inserted is edited in the same update. At step 19 one update
         // removes the third post and edits the first, so two separate places of the list change
         // together.
         if (step % 4 == 3) {
           QJsonObject first = posts.at(0).toObject();
           first.insert("yl7", QString::number(step));
           posts.replace(0, first);
         }
         doc.insert("posts", posts);
         doc.insert("nextId", step + 1);
       }},
      {"supply post state", [&bulk](QJsonObject &doc, int step) {
         QJsonObject posts = doc.value("posts").toObject();
         const QString post = QString::number(6000 + step % 11);
         QJsonObject state = posts.value(post).toObject();
         QJsonArray comments = state.value("comments").toArray();
         // Step 11 returns to post 6000 and removes the comment step 0 left there. Step 5 finds
         // post 6005 still empty and adds one instead.
         if (step % 6 == 5 && !comments.isEmpty()) comments.removeAt(0);
         else comments.append(QJsonObject{{"ID", step}, {"DiscussCRUID", "100231"}, {"text", bulk}});
         QJsonArray likes = state.value("likes").toArray();
         // A post and a liker meet again after 11 × 13 = 143 steps, so from step 143 on the like
         // is already there and only the comments change.
         if (!likes.contains(QJsonObject{{"CRUID", QString::number(step % 13)}}))
           likes.append(QJsonObject{{"CRUID", QString::number(step % 13)}});
         state.insert("comments", comments);
         state.insert("likes", likes);
         posts.insert(post, state);
         doc.insert("posts", posts);
       }},
      {"status posts", [&bulk](QJsonObject &doc, int step) {
         QJsonArray list = doc.value("statusPosts").toArray();
         if (list.isEmpty() || step % 50 == 0) list.prepend(QJsonObject{{"ID", 50000 + step}, {"comments", QJsonArray{}}});
         // Steps 50, 100, 150 and 200 first put a new post in front. At step 100 the list then has
         // three posts and 100 % 3 is 1, so one update both inserts at the front and changes the
         // post that used to be first.
         const qsizetype at = step % list.size();
         QJsonObject post = list.at(at).toObject();
         QJsonArray comments = post.value("comments").toArray();
         comments.append(QJsonObject{{"ID", 80000 + step}, {"discussContent", bulk}});
         post.insert("comments", comments);
         post.insert("yl0", QString::number(step));
         list.replace(at, post);
         doc.insert("statusPosts", list);
       }},
  };
  for (const Kind &k : kinds) {
    SCOPED_TRACE(k.what);
    // A folder for each kind, since they all use the same document name.
    QTemporaryDir folder;
    StandinStore store(folder.path());
    int journalled = 0;  // read-backs that replayed a journal
    for (int step = 0; step < 240; ++step) {
      ASSERT_TRUE(store.update("kind", [&](QJsonObject &doc) {
        k.change(doc, step);
        return true;
      })) << step;
      // Reads back after steps 29, 59 and so on up to 239, eight times for each kind.
      if (step % 30 != 29) continue;
      journalled += QFileInfo::exists(QDir(folder.path()).filePath("kind.journal"));
      ASSERT_EQ(StandinStore(folder.path()).document("kind"), store.document("kind")) << step;
    }
    // At least half of the eight read-backs must have found a journal file; otherwise the
    // comparisons would mostly show that the plain document file can be read.
    EXPECT_GE(journalled, 4);
  }
}

}  // namespace standin_journal_test
