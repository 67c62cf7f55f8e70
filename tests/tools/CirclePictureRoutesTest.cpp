// A circle post's pictures, and a notice's, go to whom the circle's posts go:
// its members, and anyone signed in while the circle can be found; nobody
// without a session; and nobody once the post, the notice or the circle is gone.
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include "CircleKit.h"
#include "SignedInRoutes.h"
#include "StandinStore.h"
#include "TestImages.h"

namespace {

// Publishes pictures in circle 302 as its creator, takes their paths from the store and requests
// them over HTTP with different sessions. fetch shows who may see a picture, while kept looks for
// the file on disk, so a refused picture can be told from a deleted one. findable switches the
// circle's search permission, on which the access of outsiders depends. Both publish helpers
// return the first picture of the first entry, so a new post or notice has to stand at the front
// of its list.
class CirclePictureRoutesTest : public SignedInRoutes {
 protected:
  // A picture field as the phone sends it.
  static std::string png() {
    return QByteArray::fromStdString(TestImages::pngBytes(Qt::blue, {12, 8})).toBase64().toStdString();
  }
  // Returns the HTTP status, or 0 when no response came at all, so a broken connection cannot pass
  // for a 404. An empty token leaves the header out instead of sending it blank.
  int fetch(const QString &path, const std::string &token) {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("token", token);
    const httplib::Result res = client().Get(Standin::apiPrefix() + path.toStdString(), headers);
    return res ? res->status : 0;
  }
  // 张伟 creates circle 302; 李娜 is not in it.
  void findable(bool yes) {
    // "2", by number only, already counts as findable; only "3" hides the circle.
    const QJsonObject r = post("/API/UpdateMyCircleConfig", {{"mcid", "302"}, {"type", yes ? "2" : "3"}, {"cruid", kZhang}},
                               zhangToken);
    ASSERT_EQ(r.value("Result").toInt(), 1) << QJsonDocument(r).toJson().toStdString();
  }
  QString publishPost() {
    const QJsonObject r = post("API/AddSincerityring1",
                               {{"fbz_ID", kZhang}, {"Title", "标题"}, {"Content", "正文"}, {"Imgs", png()}, {"yl2", "302"}},
                               zhangToken);
    EXPECT_EQ(r.value("Result").toInt(), 1) << QJsonDocument(r).toJson().toStdString();
    const QJsonArray posts = circlekit::circleById(host->store(), "302").value("posts").toArray();
    // Imgs joins its pictures with '#', and section keeps the part before the first one. An empty
    // path is returned if the circle has no posts.
    return posts.isEmpty() ? QString() : posts.first().toObject().value("Imgs").toString().section('#', 0, 0);
  }
  QString publishNotice() {
    const QJsonObject r = post("API/MyCircleNoticeAdd",
                               {{"PublisherCRUID", kZhang}, {"cID", "302"}, {"Title", "公告"}, {"Content", "内容"},
                                {"tType", "1"}, {"yl1", png()}},
                               zhangToken);
    EXPECT_EQ(r.value("Result").toInt(), 1) << QJsonDocument(r).toJson().toStdString();
    const QJsonArray notices = circlekit::circleById(host->store(), "302").value("notices").toArray();
    return notices.isEmpty() ? QString() : notices.first().toObject().value("yl1").toString().section('#', 0, 0);
  }
  bool kept(const QString &picture) const {
    // Only the last part of the path is used: the public folder Upload/CirclePost is kept on disk
    // as circle-posts under the state directory.
    return QFileInfo::exists(QDir(state.path()).filePath("circle-posts/" + picture.section('/', -1)));
  }
};

TEST_F(CirclePictureRoutesTest, PicturesFollowTheCirclesReadRule) {
  findable(false);
  // Publishing works while the circle is hidden because 张伟 belongs to it; the setting governs only
  // those outside.
  const QString postPicture = publishPost(), noticePicture = publishNotice();
  ASSERT_TRUE(postPicture.startsWith("Upload/CirclePost/")) << postPicture.toStdString();
  ASSERT_TRUE(noticePicture.startsWith("Upload/CirclePost/n")) << noticePicture.toStdString();
  struct Case {
    const char *who;
    bool findable;
    std::string token;
    int status;
  };
  // A refusal looks the same as a missing picture, 404 in both cases, so the status does not
  // reveal that a hidden circle has one.
  const Case cases[] = {
      {"nobody, hidden circle", false, "", 404},
      {"a forged session, hidden circle", false, "0123456789abcdef", 404},
      {"an outsider, hidden circle", false, liToken, 404},
      {"a member, hidden circle", false, zhangToken, 200},
      {"nobody, findable circle", true, "", 404},
      {"an outsider, findable circle", true, liToken, 200},
  };
  for (const Case &c : cases) {
    // The pictures stay the same while the setting changes from row to row, so the rule has to be
    // applied at each request and not once when publishing.
    findable(c.findable);
    EXPECT_EQ(fetch(postPicture, c.token), c.status) << "post, " << c.who;
    EXPECT_EQ(fetch(noticePicture, c.token), c.status) << "notice, " << c.who;
  }
}

TEST_F(CirclePictureRoutesTest, PicturesGoWithTheirPostNoticeOrCircle) {
  const QString first = publishPost(), notice = publishNotice();
  // The id is the file name up to the first underscore. A name starting 9001_ gives 9001; a
  // notice's, such as n12_, gives n12 and loses its leading letter through mid(1) on the next
  // line.
  const QString postId = first.section('/', -1).section('_', 0, 0);
  const QString noticeId = notice.section('/', -1).section('_', 0, 0).mid(1);
  // Both must be readable first, or the 404 answers after deleting would prove nothing.
  ASSERT_EQ(fetch(first, zhangToken), 200);
  ASSERT_EQ(fetch(notice, zhangToken), 200);

  ASSERT_EQ(post("API/DeleteSincerityRing", {{"ID", postId.toStdString()}}, zhangToken).value("Result").toInt(), 1);
  EXPECT_EQ(fetch(first, zhangToken), 404);
  // The file itself must go too, not just the access to it.
  EXPECT_FALSE(kept(first));
  ASSERT_EQ(post("API/MyCircleNoticeDelete", {{"id", noticeId.toStdString()}}, zhangToken).value("Result").toInt(), 1);
  EXPECT_EQ(fetch(notice, zhangToken), 404);
  EXPECT_FALSE(kept(notice));

  // A dissolved circle takes its posts' and notices' pictures along.
  const QString second = publishPost(), secondNotice = publishNotice();
  // Shows that the file was there, so that its absence after dissolving means something.
  ASSERT_TRUE(kept(second));
  ASSERT_EQ(post("API/JieSanCircles", {{"mcid", "302"}, {"Cruid", kZhang}}, zhangToken).value("Result").toInt(), 1);
  EXPECT_EQ(fetch(second, zhangToken), 404);
  EXPECT_FALSE(kept(second));
  EXPECT_FALSE(kept(secondNotice));
}

}  // namespace
