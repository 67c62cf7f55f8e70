// Publishing a status post on the stand-in: the post, its pictures, place and
// visibility are kept for whom they are meant; the session's member only;
// each refusal carries its code and a message.
#include <QBuffer>
#include <QImage>

#include "SignedInRoutes.h"
#include "StandinStore.h"

namespace {

// Publishes status posts through the running host's HTTP routes and reads them back as the poster
// or another member. form() builds a request that is accepted as it stands under Zhang's token,
// and a test changes just the fields it is about. The id in the answer's "Data" then goes to
// single(), which reads one post, or is looked for among the ids of friendsFeed(). Some tests also
// edit the host's store directly to set up records or counters that a request could not.
class StatusPublishRoutesTest : public SignedInRoutes {
 protected:
  // Makes a plain one-colour PNG of the given size as Base64 text. Different sizes let a test tell
  // the pictures apart after they have been stored.
  static std::string pngBase64(int w, int h, QColor colour) {
    QImage img(w, h, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so it is filled before it is encoded.
    img.fill(colour);
    QByteArray png;
    // The buffer writes straight into png, which is declared first and so outlives it.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    // The app's Base64 comes in 64-character lines.
    QByteArray text = png.toBase64();
    // The step is 64 characters plus the 2 of the line break: breaks go in at 64, then 130, then
    // 196. The size is read afresh on each round because the text grows. Text of exactly 64 or 128
    // characters gets no break at its end.
    for (qsizetype i = 64; i < text.size(); i += 66) text.insert(i, "\r\n");
    return text.toStdString();
  }

  // Returns the complete publish form with the given fields replaced. A key that the form lacks is
  // simply added.
  httplib::Params form(httplib::Params changes = {}) {
    // The two pictures are joined by a comma, which Base64 never contains. One is 40x30 and the
    // other 30x40, so a swap of their order would show.
    httplib::Params p{{"fbz_ID", kZhang},   {"fbz_Name", "张伟"},       {"Content", "今天天气不错呀"},
                      {"tType", "1"},       {"Imgs", pngBase64(40, 30, Qt::red) + "," + pngBase64(30, 40, Qt::blue)},
                      {"Point", ""},        {"Addresss", ""},           {"qxState", "1"},
                      {"tx_CRUIDs", ""},    {"bf_CRUIDs", ""},          {"bzk_CRUIDs", ""},
                      {"yl2", ""},          {"yl3", ""},                {"yl9", ""},
                      {"yl8", ""},          {"yl0", ""},                {"yl1", "1"}};
    for (const auto &[key, value] : changes) {
      // Params is a multimap, so emplace alone would send both values. With {"qxState", "3"} the
      // default "1" goes first and "3" is then the one value left.
      p.erase(key);
      p.emplace(key, value);
    }
    return p;
  }

  // Hands back the whole answer and not just its "Data", because some tests need the "Result" of a
  // refused read.
  QJsonObject single(const std::string &token, const char *cruid, int id) {
    return post("api/ViewData/GetSincerityRings_All",
                {{"cruid", cruid}, {"type", "8"}, {"srID", std::to_string(id)}}, token);
  }

  // Collects the post ids on the first page of the feed for the comma-separated poster ids. A
  // refused request also gives an empty list, so the absence of a post means something only beside
  // a check that another one is present.
  QList<int> friendsFeed(const std::string &token, const char *cruid, const char *ids) {
    const QJsonObject r = post("api/ViewData/GetSincerityRings_All",
                               {{"cruid", cruid}, {"type", "2"}, {"ids", ids}, {"PageIndex", "1"}, {"order", "1"}}, token);
    QList<int> out;
    for (const QJsonValue &v : r.value("Data").toArray()) out << v.toObject().value("ID").toInt();
    return out;
  }
};

TEST_F(StatusPublishRoutesTest, APostIsKeptWithItsPicturesPlaceAndRegion) {
  const QJsonObject r = post("API/AddSincerityring2",
                             form({{"Point", "116.400000,39.900000"},
                                   {"Addresss", "北京市北京市东城区"},
                                   {"yl0", "北京市"},
                                   {"yl9", "北京市"},
                                   {"yl8", "东城区"},
                                   {"fbz_Name", "<i>冒名</i>"}}),
                             zhangToken);
  // Everything below needs the new id, so a refusal stops the test here and prints the whole
  // answer.
  ASSERT_EQ(r.value("Result").toInt(), 1) << QJsonDocument(r).toJson().toStdString();
  const int id = r.value("Data").toInt();
  ASSERT_GT(id, 50000);
  // Read by Li, not by the poster, so this also shows that a post with "qxState" "1" reaches
  // another member.
  const QJsonObject got = single(liToken, kLi, id).value("Data").toObject();
  EXPECT_EQ(got.value("Content").toString(), "今天天气不错呀");
  EXPECT_EQ(got.value("fbz_ID").toString(), kZhang);
  EXPECT_EQ(got.value("fbz_Name").toString(), "张伟");  // the host's own name, not the sent one
  EXPECT_EQ(got.value("Point").toString(), "116.400000,39.900000");
  EXPECT_EQ(got.value("Addresss").toString(), "北京市北京市东城区");
  // The district went out as "yl8" and comes back as "area".
  EXPECT_EQ(got.value("area").toString(), "东城区");
  // The stored likes and comments are lists, not the region sent under their names.
  EXPECT_EQ(got.value("yl0").toString(), "[]");
  EXPECT_EQ(got.value("yl9").toString(), "[]");
  // Empty parts are skipped so that an empty "Imgs" counts as no pictures instead of one with an
  // empty path.
  const QStringList imgs = got.value("Imgs").toString().split(',', Qt::SkipEmptyParts);
  ASSERT_EQ(imgs.size(), 2);
  for (int i = 0; i < 2; ++i) {
    // Each stored picture is served under two names: for a path "x.jpg" the loop fetches "x.jpg"
    // itself and then "x_da.jpg".
    for (const QString &suffix : {QString(".jpg"), QString("_da.jpg")}) {
      QString path = imgs[i];
      path.replace(".jpg", suffix);
      httplib::Result pic = client().Get(Standin::apiPrefix() + path.toStdString());
      ASSERT_TRUE(pic);
      ASSERT_EQ(pic->status, 200) << path.toStdString();
      // The format is recognised from the bytes, not from the name. Bytes that are no picture give
      // a null image of size 0x0, which fails the comparison below.
      const QImage img = QImage::fromData(QByteArray::fromStdString(pic->body));
      // The size also proves the order: the first path must lead to the 40x30 picture, under both
      // of its names.
      EXPECT_EQ(img.size(), i == 0 ? QSize(40, 30) : QSize(30, 40));
    }
  }
  // It survives a restart of the host.
  host.reset();
  // The new host gets the same two folders, so the post can come only from what the first host
  // left there. Li's token from before the restart is used again without a new sign-in.
  host = StandinSeed::start(fixtures, state.path(), {});
  ASSERT_TRUE(host);
  EXPECT_EQ(single(liToken, kLi, id).value("Data").toObject().value("Content").toString(), "今天天气不错呀");
}

TEST_F(StatusPublishRoutesTest, ListedFriendsAloneSeeAPartlyVisiblePost) {
  // Li is one of Zhang's friends, Wang (10025839) the other.
  const int shown = post("API/AddSincerityring2", form({{"qxState", "3"}, {"bf_CRUIDs", kLi}}), zhangToken)
                        .value("Data")
                        .toInt();
  // State "4" turns the list round: the members in "bzk_CRUIDs" are the ones shut out, where "3"
  // lets in those in "bf_CRUIDs".
  const int hidden = post("API/AddSincerityring2", form({{"qxState", "4"}, {"bzk_CRUIDs", kLi}}), zhangToken)
                         .value("Data")
                         .toInt();
  // State "2" takes no list and keeps the post to its poster.
  const int own = post("API/AddSincerityring2", form({{"qxState", "2"}}), zhangToken).value("Data").toInt();
  // A refused publish would leave 0 here, and the checks below that Li does not see a post would
  // then pass for the wrong reason.
  ASSERT_GT(shown, 0);
  ASSERT_GT(hidden, 0);
  ASSERT_GT(own, 0);
  const QList<int> li = friendsFeed(liToken, kLi, "1002417,100231");
  EXPECT_TRUE(li.contains(shown));
  EXPECT_FALSE(li.contains(hidden));
  EXPECT_FALSE(li.contains(own));
  // Knowing the id does not help Li either: the single read is refused as well, not just left out
  // of her feed.
  EXPECT_EQ(single(liToken, kLi, hidden).value("Result").toInt(), -404);
  // The poster sees all three of his posts, whatever their visibility.
  const QList<int> zhang = friendsFeed(zhangToken, kZhang, "100231");
  EXPECT_TRUE(zhang.contains(shown) && zhang.contains(hidden) && zhang.contains(own));
  // The lists stay on the host.
  EXPECT_FALSE(single(liToken, kLi, shown).value("Data").toObject().contains("bf_CRUIDs"));
}

TEST_F(StatusPublishRoutesTest, RefusalsCarryTheirCodeAndMessageAndKeepNothing) {
  struct Case {
    const char *what;
    httplib::Params changes;
    int result;
  };
  // Each row changes the accepted form in one respect, so the code can be put down to that change:
  // -22 for the text, -23 for the pictures, -24 for the visibility and its lists.
  const std::vector<Case> cases{
      {"four characters", {{"Content", "四个字啊"}}, -22},
      {"301 characters", {{"Content", std::string(301, 'a')}}, -22},
      {"a leading space", {{"Content", " 今天天气不错"}}, -22},
      {"no picture", {{"Imgs", ""}}, -23},
      {"ten pictures", {{"Imgs", [] {
                           std::string s;
                           // The comma goes before every picture but the first, so the list has
                           // ten pieces and no empty one. The pictures are tiny because their
                           // number is what counts.
                           for (int i = 0; i < 10; ++i) s += (i ? "," : "") + pngBase64(8, 8, Qt::green);
                           return s;
                         }()}},
       -23},
      {"not Base64 PNG", {{"Imgs", "bm90IGEgcGljdHVyZQ=="}}, -23},
      {"an unknown code", {{"qxState", "7"}}, -24},
      {"partly visible without friends", {{"qxState", "3"}}, -24},
      {"hidden from nobody", {{"qxState", "4"}}, -24},
      {"a stranger listed", {{"qxState", "3"}, {"bf_CRUIDs", "100264"}}, -24},
  };
  // Taken before the refused requests and compared afterwards, so a post that was kept in spite of
  // its refusal would show.
  const int before = friendsFeed(zhangToken, kZhang, "100231").size();
  for (const Case &c : cases) {
    const QJsonObject r = post("API/AddSincerityring2", form(c.changes), zhangToken);
    EXPECT_EQ(r.value("Result").toInt(), c.result) << c.what;
    EXPECT_FALSE(r.value("Message").toString().isEmpty()) << c.what;
  }
  EXPECT_EQ(friendsFeed(zhangToken, kZhang, "100231").size(), before);
  // 300 characters pass.
  EXPECT_EQ(post("API/AddSincerityring2", form({{"Content", std::string(300, 'a')}}), zhangToken).value("Result").toInt(), 1);
}

TEST_F(StatusPublishRoutesTest, OnlyTheSessionsMemberPublishes) {
  EXPECT_EQ(post("API/AddSincerityring2", form(), "").value("Result").toInt(), -44);
  // The form still names Zhang in "fbz_ID" while the token is Li's.
  EXPECT_EQ(post("API/AddSincerityring2", form(), liToken).value("Result").toInt(), -44);
  // The same token passes once "fbz_ID" is Li's own, so the refusal above came from the mismatch
  // and not from her session.
  EXPECT_EQ(post("API/AddSincerityring2", form({{"fbz_ID", kLi}, {"qxState", "1"}}), liToken).value("Result").toInt(), 1);
}


// A post carries its poster's avatar, sex and badges from his own record;
// the single post gives the member's relation to the poster in "yl4", the
// lists in "yl14".
TEST_F(StatusPublishRoutesTest, PostsCarryThePostersOwnRecord) {
  // The members' own records: avatar, sex, medals and credit.
  host->store().update(QStringLiteral("members"), [](QJsonObject &doc) {
    // QJsonObject values are copies, so a change to a record reaches the document only when
    // record, entry and byPhone are each inserted again, from the inside out.
    QJsonObject byPhone = doc.value("byPhone").toObject();
    const std::pair<const char *, QJsonObject> changes[] = {
        {"13800138001", {{"yl2", "Upload/Head/100231.jpg"}, {"sex", 1}, {"goldMedalNum", 2}, {"yhzhdf_Total", 720}}},
        {"13912345672", {{"yl2", "Upload/Head/1002417.jpg"}, {"sex", 2}, {"isShowCredit", "0"}, {"yhzhdf_Total", 900}}}};
    for (const auto &[phone, fields] : changes) {
      QJsonObject entry = byPhone.value(phone).toObject();
      QJsonObject record = entry.value("record").toObject();
      // Overwrites the listed fields alone; the rest of the record, such as the member's id,
      // stays.
      for (auto it = fields.begin(); it != fields.end(); ++it) record.insert(it.key(), it.value());
      entry.insert("record", record);
      byPhone.insert(phone, entry);
    }
    doc.insert("byPhone", byPhone);
    return true;
  });
  const int id = post("API/AddSincerityring2", form(), zhangToken).value("Data").toInt();
  ASSERT_GT(id, 50000);
  const QJsonObject one = single(liToken, kLi, id).value("Data").toObject();
  EXPECT_EQ(one.value("HeadImg").toString(), "Upload/Head/100231.jpg");
  EXPECT_EQ(one.value("yl11").toInt(), 1);
  // "yl7" is a string holding JSON, and its "a" is a string holding JSON again, so the credit
  // takes two rounds of parsing: 720 is found at yl7, then a, then ybp_tj_total.
  const QJsonObject badges = QJsonDocument::fromJson(one.value("yl7").toString().toUtf8()).object();
  EXPECT_EQ(badges.value("goldMedalNum").toInt(), 2);
  EXPECT_EQ(QJsonDocument::fromJson(badges.value("a").toString().toUtf8()).object().value("ybp_tj_total").toInt(), 720);
  EXPECT_TRUE(one.contains("yl4"));
  EXPECT_FALSE(one.contains("yl14"));
  // The seeded posts too, in the lists.
  const QJsonObject list = post("api/ViewData/GetSincerityRings_All",
                                {{"cruid", kZhang}, {"type", "2"}, {"ids", "100231,1002417"}, {"PageIndex", "1"}, {"order", "1"}},
                                zhangToken);
  // Without this flag the test would pass even if Li's post were missing from the list and its
  // checks never ran.
  bool seenSeed = false;
  for (const QJsonValue &v : list.value("Data").toArray()) {
    const QJsonObject p = v.toObject();
    EXPECT_TRUE(p.contains("yl14"));
    EXPECT_FALSE(p.contains("yl4"));
    if (p.value("ID").toInt() != 50001) continue;  // Li's
    seenSeed = true;
    EXPECT_EQ(p.value("HeadImg").toString(), "Upload/Head/1002417.jpg");
    EXPECT_EQ(p.value("yl11").toInt(), 2);
    // Li hides her credit from Zhang; she sees it on her own post.
    auto credit = [](const QJsonObject &post) {
      // Unpacks the same two layers. A missing or unreadable layer ends as 0, which stands here
      // for a credit that is not shown.
      const QJsonObject o = QJsonDocument::fromJson(post.value("yl7").toString().toUtf8()).object();
      return QJsonDocument::fromJson(o.value("a").toString().toUtf8()).object().value("ybp_tj_total").toInt();
    };
    // Li's record has "isShowCredit" "0", so Zhang gets 0 where she herself gets 900 below.
    EXPECT_EQ(credit(p), 0);
    EXPECT_EQ(credit(single(liToken, kLi, 50001).value("Data").toObject()), 900);
  }
  EXPECT_TRUE(seenSeed);
}

// A status post and a circle post never share an id: the routes both kinds
// share (like, delete, comment delete) know a post by its id alone.
TEST_F(StatusPublishRoutesTest, AStatusPostNeverTakesACirclePostsId) {
  // The circles have grown to where the status posts are numbered.
  ASSERT_EQ(single(zhangToken, kZhang, 50001).value("Result").toInt(), 1);
  host->store().update(QStringLiteral("circles"), [](QJsonObject &doc) {
    // Puts the circles' next id among the numbers of the status posts, whose seeded ones include
    // 50001.
    doc.insert(QStringLiteral("nextPostId"), 50013);
    return true;
  });
  const QJsonObject circlePost = post("API/AddSincerityring1",
                                      {{"fbz_ID", kZhang}, {"fbz_Name", "张伟"}, {"Content", "正文"}, {"tType", "1"},
                                       {"Imgs", pngBase64(40, 30, Qt::red)}, {"Point", ""}, {"Addresss", ""},
                                       {"qxState", "5"}, {"Title", "标题"}, {"yl2", "302"}, {"yl3", "北京创业交流"},
                                       {"yl1", "2"}},
                                      zhangToken);
  ASSERT_EQ(circlePost.value("Result").toInt(), 1) << QJsonDocument(circlePost).toJson().toStdString();
  // This route answers the new id in "Tag", whereas the status route gives it in "Data".
  const qint64 circleId = circlePost.value("Tag").toInteger();
  // Published straight after the circle post took its id, so a status counter that ignored the
  // circles could give out the same number here.
  const int statusId = post("API/AddSincerityring2", form(), zhangToken).value("Data").toInt();
  ASSERT_GT(statusId, 50000);
  EXPECT_NE(statusId, circleId);
  // A like of the status post lands on it.
  const QJsonObject liked = post("API/AddSincerityRingZan",
                                 {{"srID", std::to_string(statusId)}, {"sState", "1"}, {"CRUID", kLi}, {"CRUName", "李娜"}},
                                 liToken);
  EXPECT_EQ(liked.value("Result").toInt(), 1);
  // The likes come as JSON text inside "yl0", so they are parsed before they can be counted.
  const QJsonArray likers =
      QJsonDocument::fromJson(single(liToken, kLi, statusId).value("Data").toObject().value("yl0").toString().toUtf8()).array();
  // Stops the test on an empty list, since first() needs at least one element.
  ASSERT_EQ(likers.size(), 1);
  EXPECT_EQ(likers.first().toObject().value("CRUID").toString(), kLi);
}

}  // namespace
