// A status post's comments as the host keeps them: a comment writes itself,
// not the comments before it, whatever their number; a post takes comments up
// to a bound (for the comments of others than the author and his friends)
// and refuses the next whole; and a folder that kept them as one
// JSON text still reads, and takes comments, as before.
#include <QJsonArray>
#include <QJsonDocument>

#include "CircleKit.h"
#include "ImSeedSession.h"
#include "SignedInRoutes.h"
#include "StandinStore.h"

namespace {

class StatusPostCommentsTest : public SignedInRoutes {
 protected:
  QJsonObject comment(const char *postId, const QString &text) { return commentAs(kZhang, zhangToken, postId, text); }
  QJsonObject commentAs(const char *member, const std::string &token, const char *postId, const QString &text) {
    return post("API/AddSincerityRing_discuss",
                {{"srID", postId}, {"DiscussCRUID", member}, {"DiscussCRUName", ""}, {"byDiscussCRUID", ""},
                 {"byDiscussCRUName", ""}, {"DiscussType", "1"}, {"yl1", ""}, {"discussContent", text.toStdString()},
                 {"sState", "1"}},
                token);
  }
  QJsonArray shownComments(const char *postId) {
    const QJsonObject r =
        post("api/ViewData/GetSincerityRings_All", {{"cruid", kZhang}, {"type", "8"}, {"srID", postId}}, zhangToken);
    const QJsonValue yl9 = r.value("Data").toObject().value("yl9");
    EXPECT_TRUE(yl9.isString()) << "the page reads the comments as a JSON text";
    return QJsonDocument::fromJson(yl9.toString().toUtf8()).array();
  }
  // The comments of a post put straight into the store as one JSON text, as
  // an older folder holds them, by 刘洋 (neither the author of a post here nor
  // the member who comments next); and padding, so the document is journalled.
  void storeOldComments(const char *postId, int count) {
    post("api/ViewData/GetSincerityRings_All", {{"cruid", kZhang}, {"type", "8"}, {"srID", postId}}, zhangToken);
    ASSERT_TRUE(host->store().update(circlekit::kDocument, [&](QJsonObject &doc) {
      QJsonArray posts = doc.value("statusPosts").toArray();
      for (qsizetype i = 0; i < posts.size(); ++i) {
        QJsonObject p = posts.at(i).toObject();
        if (p.value("ID").toVariant().toString() != postId) continue;
        QJsonArray comments;
        for (int c = 0; c < count; ++c)
          comments.append(QJsonObject{{"ID", 70000 + c}, {"srID", postId}, {"discussContent", QString(100, QChar(u'旧'))},
                                      {"DiscussCRUID", "100264"}, {"DiscussCRUName", "刘洋"}, {"DiscussType", "1"}});
        p.insert("yl9", QString::fromUtf8(QJsonDocument(comments).toJson(QJsonDocument::Compact)));
        posts.replace(i, p);
      }
      doc.insert("statusPosts", posts);
      doc.insert("padding", QString(StandinStore::kJournalFrom, QChar('p')));
      return true;
    }));
  }
};

TEST_F(StatusPostCommentsTest, ACommentWritesItselfNotTheCommentsBefore) {
  storeOldComments("50001", 300);
  ASSERT_EQ(shownComments("50001").size(), 300);
  const QString text(100, QChar(u'新'));
  for (int i = 0; i < 3; ++i) {
    const qint64 before = host->store().bytesWritten();
    const QJsonObject r = comment("50001", text);
    ASSERT_EQ(r.value("Result").toInt(), 1) << QJsonDocument(r).toJson().toStdString();
    // The first may fold the older text into the document; the ones after
    // write one comment each.
    if (i > 0) EXPECT_LT(host->store().bytesWritten() - before, 2048) << "comment " << i;
  }
  // Oldest first, the older ones and the new ones, after a restart too.
  for (int pass = 0; pass < 2; ++pass) {
    const QJsonArray shown = shownComments("50001");
    ASSERT_EQ(shown.size(), 303) << "pass " << pass;
    EXPECT_EQ(shown.first().toObject().value("ID").toInt(), 70000);
    EXPECT_EQ(shown.last().toObject().value("discussContent").toString(), text);
    host.reset();
    host = std::make_unique<Standin>(state.path());
    ASSERT_TRUE(host->start());
  }
}

// The bound holds the comments of members who are not the author's friends:
// 王芳 is not 李娜's (the author of 50001), 张伟 is.
TEST_F(StatusPostCommentsTest, APostTakesCommentsUpToItsBoundAndRefusesTheNextWhole) {
  const char *wang = "10025839";
  const std::string wangToken = imseed::mintToken(*host, wang).toStdString();
  storeOldComments("50001", 1999);
  EXPECT_EQ(commentAs(wang, wangToken, "50001", "第两千条").value("Result").toInt(), 1);
  const QJsonObject refused = commentAs(wang, wangToken, "50001", "第两千零一条");
  EXPECT_EQ(refused.value("Result").toInt(), 0);
  EXPECT_EQ(refused.value("Message").toString(), "评论已满");
  QJsonArray shown = shownComments("50001");
  ASSERT_EQ(shown.size(), 2000);
  EXPECT_EQ(shown.last().toObject().value("discussContent").toString(), "第两千条");
  // The author's friend is held to his own share only.
  EXPECT_EQ(comment("50001", "朋友的评论").value("Result").toInt(), 1);
  shown = shownComments("50001");
  ASSERT_EQ(shown.size(), 2001);
  EXPECT_EQ(shown.last().toObject().value("discussContent").toString(), "朋友的评论");
  // Another post is not held by this one's bound.
  EXPECT_EQ(comment("50002", "别的动态").value("Result").toInt(), 1);
}

}  // namespace
