// The stand-in against a member who does not play fair: pages that would
// overflow, names and ids that are not the actor's, another member's private
// fields, and acts that are the owner's alone. Each case is the second member
// acting for or reading the first, or the bad input itself.
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QFile>
#include <future>
#include <vector>

#include "BuildConfig.h"
#include "CircleKit.h"
#include "ImAccountBook.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "StatusPostStore.h"
#include "SecurityUtil.h"
#include "SignedInRoutes.h"
#include "StandinStore.h"

namespace {

constexpr const char *kOverflowingPage = "1844674407370955162";
constexpr const char *kHostTrustCoding = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF";

class HostTrustRoutesTest : public SignedInRoutes {
 protected:
  // Adds fields to a member's stored record.
  void extendRecord(const char *phone, const QJsonObject &more) {
    host->store().update(QStringLiteral("members"), [&](QJsonObject &doc) {
      QJsonObject byPhone = doc.value("byPhone").toObject();
      QJsonObject entry = byPhone.value(QLatin1String(phone)).toObject();
      QJsonObject record = entry.value("record").toObject();
      for (auto it = more.begin(); it != more.end(); ++it) record.insert(it.key(), it.value());
      entry.insert("record", record);
      byPhone.insert(QLatin1String(phone), entry);
      doc.insert("byPhone", byPhone);
      return true;
    });
  }
  QJsonObject circlePost(const char *circle, const char *id) {
    for (const QJsonValue &v : circlekit::circleById(host->store(), circle).value("posts").toArray())
      if (v.toObject().value("ID").toVariant().toString() == QLatin1String(id)) return v.toObject();
    return {};
  }
  static std::string hostTrustPng() {
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return png.toBase64().toStdString();
  }
  static std::string hostTrustCoded(const QString &body) {
    const QString key = QString::fromLatin1(kHostTrustCoding).mid(3, 16);
    QString iv;
    for (auto it = key.crbegin(); it != key.crend(); ++it) iv.append(*it);
    return SecurityUtil::encryptAESData(body, key, iv).value().toStdString();
  }
};

TEST_F(HostTrustRoutesTest, PagesThatWouldOverflowAreRefusedAndTheHostLives) {
  struct Case {
    const char *path;
    const char *pageKey;
    httplib::Params form;
  };
  const Case cases[] = {
      {"api/ViewData/GetSincerityRings_All", "PageIndex", {{"cruid", kZhang}, {"type", "1"}, {"order", "1"}}},
      {"api/ViewData/GetSincerityRings_All", "PageIndex", {{"cruid", kZhang}, {"type", "1"}, {"order", "2"}}},
      {"API/GetMyCircleNotices", "pageIndex", {{"id", "302"}}},
      {"API/GetMyCircleImages", "pageIndex", {{"cruid", kZhang}, {"qzid", "302"}, {"type", "0"}}},
      {"API/GetSincerityRingByID_GetPages", "pageIndex", {{"cruid", kZhang}, {"id", "3203"}}},
      {"API/GetPYQ_Imgs", "PageIndex", {{"id", kZhang}, {"ids", kZhang}}},
  };
  for (const Case &c : cases) {
    for (const char *page : {kOverflowingPage, "-9223372036854775807", "100001", "x"}) {
      httplib::Params form = c.form;
      form.emplace(c.pageKey, page);
      const QJsonObject got = post(c.path, form, zhangToken);
      // Refused before any arithmetic: never a list read at a wild offset.
      EXPECT_EQ(got.value("Result").toInt(), 0) << c.path << " " << page;
      EXPECT_TRUE(got.value("Data").toArray().isEmpty()) << c.path << " " << page;
    }
  }
  // Still up, and the first page still answers.
  const QJsonObject first = post("api/ViewData/GetSincerityRings_All",
                                 {{"cruid", kZhang}, {"type", "1"}, {"order", "1"}, {"PageIndex", "1"}}, zhangToken);
  EXPECT_EQ(first.value("Result").toInt(), 1);
  EXPECT_FALSE(first.value("Data").toArray().isEmpty());
}

// Names come from the acting member's record, whatever the form says.
TEST_F(HostTrustRoutesTest, NamesAreTheActorsOwnNeverTheForms) {
  // 张伟 comments in his circle under 李娜's name.
  const QJsonObject comment = post("API/AddSincerityRing_discuss",
                                   {{"srId", "3203"}, {"DiscussCRUID", kZhang}, {"DiscussCRUName", "<b>李娜</b>"},
                                    {"DiscussType", "1"}, {"discussContent", "好"}},
                                   zhangToken);
  ASSERT_EQ(comment.value("Result").toInt(), 1);
  const QJsonArray floors = circlePost("302", "3203").value("floors").toArray();
  ASSERT_FALSE(floors.isEmpty());
  EXPECT_EQ(floors.last().toObject().value("DiscussCRUName").toString(), "张伟");

  // He posts in it under her name.
  const QJsonObject posted = post("API/AddSincerityring1",
                                  {{"fbz_ID", kZhang}, {"fbz_Name", "<b>李娜</b>"}, {"Content", "正文"}, {"tType", "1"},
                                   {"Imgs", ""}, {"Point", ""}, {"Addresss", ""}, {"qxState", "5"}, {"Title", "标题"},
                                   {"yl2", "302"}, {"yl3", "北京创业交流"}, {"yl1", "2"}},
                                  zhangToken);
  ASSERT_EQ(posted.value("Result").toInt(), 1) << QJsonDocument(posted).toJson().toStdString();
  EXPECT_EQ(circlePost("302", std::to_string(posted.value("Tag").toInteger()).c_str()).value("fbz_Name").toString(),
            "张伟");

  // 李娜 writes a letter signed with his name.
  const QJsonObject letter = post(
      "api/ViewData/c_CorrespondenceAction",
      {{"AddresseeCRUID", kZhang}, {"AddresseeName", "张伟"}, {"AddresseePhone", "13800138001"}, {"Blessing", ""},
       {"CRUID", kLi}, {"Greetings", ""}, {"ID", ""}, {"Image", ""}, {"RecoveryCoding", ""}, {"SecurityRules", ""},
       {"Signature", ""}, {"SignatureTime", ""}, {"Title", "问候"}, {"actionType", "1"},
       {"content", hostTrustCoded("见字如面。")}, {"formName", "张伟"}, {"invoke", ""}, {"k", "3"}, {"k_", ""},
       {"sState", "1"}, {"sendTime", ""}, {"tType", "5"}, {"Coding", kHostTrustCoding}},
      liToken);
  ASSERT_EQ(letter.value("Result").toInt(), 1) << QJsonDocument(letter).toJson().toStdString();
  const QJsonObject stored = host->store()
                                 .document("letters")
                                 .value("items")
                                 .toObject()
                                 .value(QString::number(letter.value("Tag").toInteger()))
                                 .toObject();
  EXPECT_EQ(stored.value("formName").toString(), "<b>李娜</b>");
}

// What one member reads of another: the ID-card number masked, and the
// credit id and total of a member who hides his credit kept from others.
TEST_F(HostTrustRoutesTest, AnotherMembersPrivateFieldsStayPrivate) {
  extendRecord("13800138001", {{"sCode", "110101199003078515"}, {"CUID", "C100231"}, {"isShowCredit", "1"},
                               {"yhzhdf_Total", 720}});
  extendRecord("13912345672", {{"sCode", "11010119920512402X"}, {"CUID", "C1002417"}, {"isShowCredit", "0"},
                               {"yhzhdf_Total", 650}, {"sPhone", "13912345672"}});
  struct Case {
    const char *name;
    const char *cruid;
    std::string token;
    QString sCode;
    QJsonValue cuid, total;
  };
  const Case cases[] = {
      {"her own", kLi, liToken, "11010119920512402X", "C1002417", 650},
      {"hers, read by him", kLi, zhangToken, "1101**********402X", QJsonValue::Undefined, QJsonValue::Undefined},
      {"his, read by her", kZhang, liToken, "1101**********8515", "C100231", 720},
  };
  for (const Case &c : cases) {
    const QJsonObject data = post("API/GetUsersInfoByCRUID", {{"cruid", c.cruid}}, c.token).value("Data").toObject();
    EXPECT_EQ(data.value("sCode").toString(), c.sCode) << c.name;
    EXPECT_EQ(data.value("CUID"), c.cuid) << c.name;
    EXPECT_EQ(data.value("yhzhdf_Total"), c.total) << c.name;
  }

  // Her credit page: withheld from him and from no session at all; hers with her own session.
  auto creditPage = [&](const std::string &body) {
    httplib::Result res = client().Post(Standin::apiPrefix() + "Public/AppYBP", body, "application/x-www-form-urlencoded");
    return res ? QString::fromStdString(res->body) : QString();
  };
  for (const std::string &token : {std::string(), zhangToken, std::string("forged")}) {
    const QString page = creditPage("&id=C1002417&token=" + token);
    EXPECT_TRUE(page.contains("用户不允许别人查看他的Sundra信用")) << token;
    EXPECT_FALSE(page.contains("650")) << token;
  }
  EXPECT_TRUE(creditPage("&id=C1002417&token=" + liToken).contains("650"));
  EXPECT_TRUE(creditPage("&id=C100231").contains("720")) << "a member who shows his credit";

  // Address-book matching: her number answers as a non-member once she
  // switched off being found by phone.
  auto match = [&] {
    const QJsonArray data = post("api/ViewData/MachContacts_app", {{"cruid", kZhang}, {"phones", "13912345672"}, {"ids", ""}},
                                 zhangToken)
                                .value("Data")
                                .toArray();
    return data.isEmpty() ? QJsonObject() : data.first().toObject();
  };
  EXPECT_EQ(match().value("CRUID").toVariant().toString(), kLi);
  extendRecord("13912345672", {{"isPhoneSearch", "0"}});
  const QJsonObject hidden = match();
  EXPECT_EQ(hidden.value("sState").toInt(), 3);
  EXPECT_EQ(hidden.value("CRUID").toInt(), 0);
  EXPECT_EQ(hidden.value("Name").toString(), "");
  EXPECT_TRUE(hidden.value("HeadImg").isNull());
}

// 李娜 is no member of 张伟's circle: once it forbids search she reads
// nothing of it, and she writes nothing to it either way.
TEST_F(HostTrustRoutesTest, CircleContentsAreForItsMembers) {
  struct Case {
    const char *path;
    httplib::Params form;
  };
  const Case reads[] = {
      {"API/GetSincerityRingByID", {{"cruid", kLi}, {"id", "3203"}}},
      {"API/GetSincerityRingByID_GetPages", {{"cruid", kLi}, {"id", "3203"}, {"pageIndex", "1"}}},
      {"API/GetMyCircleNotices", {{"id", "302"}, {"pageIndex", "1"}}},
      {"API/GetMyCircleImages", {{"cruid", kLi}, {"qzid", "302"}, {"type", "0"}, {"pageIndex", "1"}}},
      {"API/GetMyCirclePeopleDetails", {{"mcid", "302"}}},
  };
  const Case writes[] = {
      {"API/AddSincerityRingZan", {{"CRUID", kLi}, {"srID", "3203"}}},
      {"API/AddSincerityRing_discuss",
       {{"srId", "3203"}, {"DiscussCRUID", kLi}, {"DiscussType", "1"}, {"discussContent", "路过"}}},
  };
  for (const Case &c : writes) {
    const QJsonObject got = post(c.path, c.form, liToken);
    EXPECT_EQ(got.value("Result").toInt(), 0) << c.path;
    EXPECT_EQ(got.value("Message").toString(), "您不是该圈子成员") << c.path;
  }
  const QJsonObject untouched = circlePost("302", "3203");
  EXPECT_TRUE(untouched.value("floors").toArray().isEmpty());
  EXPECT_FALSE(untouched.value("likes").toArray().contains(QJsonValue(kLi)));

  // Found by number only: its contents are open to read.
  for (const Case &c : reads) EXPECT_EQ(post(c.path, c.form, liToken).value("Result").toInt(), 1) << c.path;
  ASSERT_EQ(post("API/UpdateMyCircleConfig", {{"cruid", kZhang}, {"mcid", "302"}, {"type", "3"}}, zhangToken)
                .value("Result")
                .toInt(),
            1);
  for (const Case &c : reads) {
    const QJsonObject got = post(c.path, c.form, liToken);
    EXPECT_EQ(got.value("Result").toInt(), 0) << c.path;
    EXPECT_EQ(got.value("Message").toString(), "您不是该圈子成员") << c.path;
    EXPECT_TRUE(got.value("Data").toArray().isEmpty() && !got.value("Data").isObject()) << c.path;
  }
  // Its creator still reads all.
  httplib::Params own{{"cruid", kZhang}, {"id", "3203"}};
  EXPECT_EQ(post("API/GetSincerityRingByID", own, zhangToken).value("Result").toInt(), 1);
}

// Chat groups take members from their owner (or, for a circle's group, the
// circle's managers), and only his friends; circles from their creator, and
// invitations only of the inviter's friends.
TEST_F(HostTrustRoutesTest, OnlyOwnersAddAndOnlyTheirFriends) {
  for (const char *account : {"10025839", "100264"})
    host->accounts().registerAccount(account, QString::fromUtf8(BuildConfig::kImPassword));
  // 张伟 makes a group with his friend 李娜; 10025839 is his friend too, 100264 not.
  EXPECT_EQ(host->hub().createGroup(kZhang, "新群", {"100264"}, 50, true).refused, "badRequest");
  const ImHub::GroupOutcome made = host->hub().createGroup(kZhang, "好友群", {kLi}, 50, true);
  ASSERT_TRUE(made.refused.isEmpty()) << made.refused.toStdString();
  const QString group = made.group.groupId;
  EXPECT_EQ(host->hub().addMembers(kLi, group, {"10025839"}).refused, "notOwner");
  EXPECT_EQ(host->hub().addMembers(kZhang, group, {"100264"}).refused, "badRequest");
  EXPECT_FALSE(host->hub().hubStore().group(group)->members.contains("100264"));
  EXPECT_TRUE(host->hub().addMembers(kZhang, group, {"10025839"}).refused.isEmpty());

  // 李娜, a plain member of 张伟's circle, puts her friend in: refused.
  host->store().update(circlekit::kDocument, [](QJsonObject &doc) {
    QJsonArray list = doc.value("circles").toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
      QJsonObject c = list.at(i).toObject();
      if (c.value("ID").toInt() != 302) continue;
      QJsonArray members = c.value("members").toArray();
      members.append(QJsonObject{{"cruid", kLi}, {"yl", 1}});
      c.insert("members", members);
      list.replace(i, c);
    }
    doc.insert("circles", list);
    return true;
  });
  const QJsonObject byMember =
      post("API/AddMyCirclePerson", {{"cruid", kLi}, {"mcid", "302"}, {"ids", kZhang}, {"type", "4"}}, liToken);
  EXPECT_EQ(byMember.value("Result").toInt(), 0);
  EXPECT_EQ(byMember.value("Message").toString(), "只有圈主可以添加成员");
  // The creator invites a member who is no friend of his: refused, whatever the path.
  host->store().update(QStringLiteral("members"), [](QJsonObject &doc) {
    QJsonObject byPhone = doc.value("byPhone").toObject();
    byPhone.insert("18612345674", QJsonObject{{"record", QJsonObject{{"cruID", "100264"}, {"yl3", "刘洋"}}}});
    doc.insert("byPhone", byPhone);
    return true;
  });
  const QJsonObject stranger = post("API/MyCirclesAddPersons", {{"mcid", "302"}, {"cruids", "100264"}}, zhangToken);
  EXPECT_EQ(stranger.value("Result").toInt(), 0);
  EXPECT_EQ(stranger.value("Message").toString(), "只能添加自己的好友");
}

// A deleted post's id is never given to the next post: the new post starts
// with no likes or comments, and the deleted one's pictures are gone.
TEST_F(HostTrustRoutesTest, PostIdsAreNeverGivenTwice) {
  const httplib::Params supply{{"CRUID", kZhang}, {"yl2", "13912345678"}, {"Title", "供应红茶"}, {"sy_dq", "杭州市"},
                               {"yl1", "1"}, {"yl5", "5"}, {"Content", "正山小种"}, {"lng", "120.500000"},
                               {"lat", "30.250000"}, {"keyword", "红茶"}, {"Img", ""}, {"dataPublishAddress", "西湖区"}};
  const QJsonObject first = post("api/ViewData/SupplyDemand_Add", supply, zhangToken);
  ASSERT_EQ(first.value("Result").toInt(), 1) << QJsonDocument(first).toJson().toStdString();
  const std::string firstId = first.value("Data").toString().toStdString();
  ASSERT_EQ(post("API/ActionGongXu", {{"cruid", kZhang}, {"action", "1"}, {"gxid", firstId}}, zhangToken)
                .value("Result")
                .toInt(),
            1);
  const QJsonObject second = post("api/ViewData/SupplyDemand_Add", supply, zhangToken);
  ASSERT_EQ(second.value("Result").toInt(), 1);
  EXPECT_NE(second.value("Data").toString().toStdString(), firstId);

  // A status post with a picture, deleted, and the next one.
  const std::string png = hostTrustPng();
  const httplib::Params status{{"fbz_ID", kZhang}, {"Content", "今天天气不错呀"}, {"qxState", "2"}, {"Imgs", png}};
  const QJsonObject mine = post("API/AddSincerityring2", status, zhangToken);
  ASSERT_EQ(mine.value("Result").toInt(), 1) << QJsonDocument(mine).toJson().toStdString();
  const qint64 mineId = mine.value("Data").toInteger();
  const QDir pictures(statuspoststore::pictureDir(*host));
  EXPECT_FALSE(pictures.entryList({QString::number(mineId) + "_*"}, QDir::Files).isEmpty());
  ASSERT_EQ(post("API/DeleteSincerityRing", {{"ID", std::to_string(mineId)}}, zhangToken).value("Result").toInt(), 1);
  EXPECT_TRUE(pictures.entryList({QString::number(mineId) + "_*"}, QDir::Files).isEmpty());
  const QJsonObject next = post("API/AddSincerityring2", status, zhangToken);
  ASSERT_EQ(next.value("Result").toInt(), 1);
  EXPECT_GT(next.value("Data").toInteger(), mineId);
}

// Friendship is one fact: a friend made (or parted from) on the messaging
// host counts at once for who may be named on, and who sees, a post.
TEST_F(HostTrustRoutesTest, FriendsMadeInTheAppAreFriendsForPosts) {
  ImHubStore &book = host->hub().hubStore();
  QList<ImHubStore::Queued> items;
  ASSERT_EQ(book.addRequest(kLi, "100264", "你好", items), 1);
  ASSERT_EQ(book.answerRequest(kLi, "100264", true, items), 1);
  ASSERT_EQ(book.removePair(kLi, kZhang, items), 1);
  const QJsonObject r = post("API/AddSincerityring2",
                             {{"fbz_ID", kLi}, {"Content", "只给新朋友"}, {"qxState", "3"}, {"bf_CRUIDs", "100264"},
                              {"Imgs", hostTrustPng()}},
                             liToken);
  EXPECT_EQ(r.value("Result").toInt(), 1) << r.value("Message").toString().toStdString();
  // 张伟's friends-only post is no longer hers to see.
  const QJsonObject his =
      post("api/ViewData/GetSincerityRings_All",
           {{"cruid", kLi}, {"type", "4"}, {"ids", "1002417,100231"}, {"Friends", kZhang}, {"PageIndex", "1"}, {"order", "1"}},
           liToken);
  QList<int> ids;
  for (const QJsonValue &v : his.value("Data").toArray()) ids << v.toObject().value("ID").toInt();
  EXPECT_FALSE(ids.contains(50009)) << "friends-only";
  EXPECT_TRUE(ids.contains(50004)) << "public";
}

// A member who hides in a circle is left out of its card for everyone else.
TEST_F(HostTrustRoutesTest, ACirclesCardLeavesOutWhoHides) {
  ASSERT_EQ(post("api/ViewData/UpdateMyCircleConfig", {{"cruid", kZhang}, {"mcid", "302"}, {"type", "1"}, {"value", "1"}},
                 zhangToken)
                .value("Result")
                .toInt(),
            1);
  auto listed = [&](const std::string &token) {
    const QJsonObject card = post("API/GetMyCircleDetailsByID", {{"id", "302"}}, token).value("Data").toObject();
    QStringList ids;
    for (const QJsonValue &v : QJsonDocument::fromJson(card.value("yl4").toString().toUtf8()).array())
      ids << v.toObject().value("cruid").toString();
    EXPECT_EQ(card.value("yl7").toInt(), 1);
    return ids;
  };
  EXPECT_FALSE(listed(liToken).contains(kZhang));
  EXPECT_TRUE(listed(zhangToken).contains(kZhang));
}

// Parallel dislikes cannot pass the day's five together.
TEST_F(HostTrustRoutesTest, ParallelDislikesStopAtFive) {
  const char *posts[] = {"50001", "50002", "50005", "50007", "50008", "50010", "50011", "50012"};
  std::vector<std::future<int>> answers;
  for (const char *id : posts)
    answers.push_back(std::async(std::launch::async, [this, id] {
      httplib::Client http = client();
      httplib::Result res = http.Post(Standin::apiPrefix() + "api/ViewData/DespiseAction", {{"token", zhangToken}},
                                      httplib::Params{{"cruid", kZhang}, {"type", "1"}, {"srID", id}});
      return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("Result").toInt() : -1;
    }));
  int accepted = 0, limited = 0;
  for (auto &a : answers) {
    const int result = a.get();
    accepted += result == 1;
    limited += result == -25;
  }
  EXPECT_EQ(accepted, 5);
  EXPECT_EQ(limited, 3);
}

// A picture write cut short by a kill leaves a temporary that the next start removes.
TEST(HostTrustStart, LeftoverPictureTemporariesGoAtTheNextStart) {
  QTemporaryDir dir;
  QStringList leftovers;
  for (const char *folder : {"circle-posts", "circle-heads", "status-pictures"}) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(folder));
    const QString path = QDir(dir.path()).filePath(QString::fromLatin1(folder) + "/3301_0.jpg.tmp-AbC123");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("half");
    leftovers << path;
  }
  Standin host(dir.path());
  ASSERT_TRUE(host.start());
  for (const QString &path : leftovers) EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
}

// A circle text within its form's limit is stored whole; one beyond it is
// refused with the limit's own message, never cut.
TEST_F(HostTrustRoutesTest, CircleTextsWithinTheirLimitsArriveWholeAndBeyondAreRefused) {
  auto publish = [&](const QString &title, const QString &text) {
    return post("API/AddSincerityring1",
                {{"fbz_ID", kZhang}, {"Content", text.toStdString()}, {"tType", "1"}, {"Imgs", ""}, {"Point", ""},
                 {"Addresss", ""}, {"qxState", "5"}, {"Title", title.toStdString()}, {"yl2", "302"}, {"yl3", ""}, {"yl1", "2"}},
                zhangToken);
  };
  const QString title(20, QChar(u'题')), text(1500, QChar(u'文'));
  const QJsonObject whole = publish(title, text);
  ASSERT_EQ(whole.value("Result").toInt(), 1);
  const QJsonObject stored = circlePost("302", std::to_string(whole.value("Tag").toInteger()).c_str());
  EXPECT_EQ(stored.value("Title").toString(), title);
  EXPECT_EQ(stored.value("Content").toString(), text);
  struct Case {
    QString title, text;
    const char *message;
  };
  for (const Case &c : {Case{title + "x", text, "标题不能超过20字"}, Case{title, text + "x", "文字内容不能超过1500字"}}) {
    const QJsonObject refused = publish(c.title, c.text);
    EXPECT_EQ(refused.value("Result").toInt(), 0);
    EXPECT_EQ(refused.value("Message").toString(), c.message);
  }

  auto comment = [&](const QString &body) {
    return post("API/AddSincerityRing_discuss",
                {{"srId", "3203"}, {"DiscussCRUID", kZhang}, {"DiscussType", "1"}, {"discussContent", body.toStdString()}},
                zhangToken);
  };
  const QString longest(1500, QChar(u'评'));
  ASSERT_EQ(comment(longest).value("Result").toInt(), 1);
  EXPECT_EQ(circlePost("302", "3203").value("floors").toArray().last().toObject().value("discussContent").toString(),
            longest);
  const QJsonObject tooLong = comment(longest + "x");
  EXPECT_EQ(tooLong.value("Result").toInt(), 0);
  EXPECT_EQ(tooLong.value("Message").toString(), "评论不能超过1500字");
  EXPECT_EQ(circlePost("302", "3203").value("floors").toArray().size(), 1);
}

// A post's pictures go to whom the post is shown: an author-only post's to
// its author, a friends' post's to his friends, a public post's to anyone.
TEST_F(HostTrustRoutesTest, APostsPicturesFollowItsVisibility) {
  auto publish = [&](const char *visibility) {
    const QJsonObject r = post("API/AddSincerityring2",
                               {{"fbz_ID", kZhang}, {"Content", "今天的照片"}, {"qxState", visibility}, {"Imgs", hostTrustPng()}},
                               zhangToken);
    EXPECT_EQ(r.value("Result").toInt(), 1) << r.value("Message").toString().toStdString();
    return "Upload/Moments/" + std::to_string(r.value("Data").toInteger()) + "_0.jpg";
  };
  auto fetch = [&](const std::string &path, const std::string &token) {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("token", token);
    const httplib::Result res = client().Get(Standin::apiPrefix() + path, headers);
    return res ? res->status : 0;
  };
  const std::string own = publish("2"), friends = publish("5"), everybody = publish("1");
  // 刘洋 (no friend of 张伟) has no token here: a forged one counts as none.
  struct Case {
    const char *who;
    std::string picture, token;
    int status;
  };
  const Case cases[] = {
      {"nobody, author only", own, "", 404},
      {"a forged session, author only", own, "0123456789abcdef", 404},
      {"a friend, author only", own, liToken, 404},
      {"the author, author only", own, zhangToken, 200},
      {"nobody, friends", friends, "", 404},
      {"a friend, friends", friends, liToken, 200},
      {"the author, friends", friends, zhangToken, 200},
      {"nobody, public", everybody, "", 200},
  };
  for (const Case &c : cases) EXPECT_EQ(fetch(c.picture, c.token), c.status) << c.who;

  // Once 李娜 is no longer his friend, his friends' pictures are not hers.
  QList<ImHubStore::Queued> items;
  ASSERT_EQ(host->hub().hubStore().removePair(kLi, kZhang, items), 1);
  EXPECT_EQ(fetch(friends, liToken), 404);
}

}  // namespace
