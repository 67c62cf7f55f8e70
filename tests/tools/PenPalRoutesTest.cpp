// The stand-in's pen pals: the seeded board, publishing, asking, answering,
// dropping and deleting, each only for the member of the session token.
#include <QJsonArray>

#include "SignedInRoutes.h"
#include "StandinStore.h"

namespace {

// Drives the pen-pal requests over HTTP as two signed-in members, Zhang and Li, and checks both
// the replies and the stored "penpals" document. Small helpers build the form for listing, acting
// and publishing, and two more pick member ids or one member's entry out of a reply. The tests
// follow a declaration and a friend request through their whole life, then the length limits, then
// requests that must be refused. Steps inside a test build on each other: a request has to be
// asked before it can be answered, and accepted before the friendship can be dropped.
class PenPalRoutesTest : public SignedInRoutes {
 protected:
  // Type "2" reads the board and type "1" the member's own friends, whose reply also carries in
  // Tag the number of requests waiting for him. The token is separate from the member, so the
  // session and the claimed id are two independent inputs.
  QJsonObject list(const std::string &token, const char *member, const char *type, const char *pageIndex = "1",
                   const char *search = "") {
    return post("api/ViewData/GetPenPalList",
                {{"CRUID", member}, {"actionType", type}, {"PageIndex", pageIndex}, {"search", search}}, token);
  }
  // The caller gives the whole form because the fields differ by actionType: 1 asks, 2 answers and
  // needs dealResult, 3 drops a friend, 4 deletes the declaration.
  QJsonObject action(const std::string &token, httplib::Params form) {
    return post("/api/ViewData/ActionAddFriend", form, token);
  }
  // Text and place are fixed, so two publishes by one member differ in nothing but the title, and
  // a search for a title word tells which of them is on the board.
  QJsonObject publish(const std::string &token, const char *member, const QString &title) {
    return post("api/ViewData/UpdatePenPal",
                {{"CRUID", member}, {"Title", title.toStdString()}, {"DatingDeclaration", "想认识写信的朋友"},
                 {"LastAddress", "北京市北京市"}},
                token);
  }
  // Keeps the reply's order and any repeats, so first() is the top of the page and count() shows
  // duplicates. A reply without a Data array gives an empty list, the same as an empty page.
  static QStringList ids(const QJsonObject &reply) {
    QStringList out;
    for (const QJsonValue &v : reply.value("Data").toArray()) out << v.toObject().value("CRUID").toString();
    return out;
  }
  // Gives an empty object when the member is not listed, which then reads as 0 and "". Check that
  // the member is present before expecting either of those values.
  static QJsonObject entryOf(const QJsonObject &reply, const QString &id) {
    for (const QJsonValue &v : reply.value("Data").toArray())
      if (v.toObject().value("CRUID").toString() == id) return v.toObject();
    return {};
  }
};

TEST_F(PenPalRoutesTest, SeededBoardPagesNewestFirst) {
  QStringList all;
  // Gathered over all four pages: somewhere on the board each of these fields must be sent as an
  // explicit null. A key left out does not count, since isNull() is false for an undefined value.
  bool nullTitle = false, nullPlace = false, nullCount = false;
  for (const char *page : {"1", "2", "3", "4"}) {
    const QJsonObject reply = list(zhangToken, kZhang, "2", page);
    EXPECT_EQ(reply.value("Result").toInt(), 1);
    all += ids(reply);
    for (const QJsonValue &v : reply.value("Data").toArray()) {
      const QJsonObject d = v.toObject();
      nullTitle |= d.value("Title").isNull();
      nullPlace |= d.value("LastAddress").isNull();
      nullCount |= d.value("WriteNumber").isNull();
      // Unlike the three fields above, the name must be filled in for everybody; a null name reads
      // as an empty string and fails here too.
      EXPECT_FALSE(d.value("Name").toString().isEmpty());
    }
  }
  EXPECT_EQ(all.size(), 30);
  EXPECT_EQ(all.first(), "10025839");
  EXPECT_TRUE(nullTitle && nullPlace && nullCount);
  // 张伟's seeded pen friend and the two requests waiting for him.
  const QJsonObject friends = list(zhangToken, kZhang, "1");
  // The waiting count in Tag has to agree with the length of the request list fetched next.
  EXPECT_EQ(friends.value("Tag").toInt(), 2);
  EXPECT_EQ(post("api/ViewData/GetAddFriend", {{"cruid", kZhang}}, zhangToken).value("Data").toArray().size(), 2);
}

TEST_F(PenPalRoutesTest, PublishAskAnswerDropDelete) {
  ASSERT_EQ(publish(liToken, kLi, QStringLiteral("以笔会友")).value("Result").toInt(), 1);
  ASSERT_EQ(publish(liToken, kLi, QStringLiteral("慢慢写信")).value("Result").toInt(), 1);
  // The fixed declaration text contains neither search word, so a hit on Li comes from her title:
  // this word is in the second title and not in the first.
  QJsonObject found = list(zhangToken, kZhang, "2", "1", "慢慢");
  ASSERT_TRUE(ids(found).contains(kLi));
  EXPECT_EQ(ids(list(zhangToken, kZhang, "2", "1", "以笔会友")).count(kLi), 0);  // replaced, one a member
  EXPECT_EQ(entryOf(found, kLi).value("isFriend").toInt(), 0);
  EXPECT_EQ(entryOf(found, kLi).value("phone").toString(), "");  // no phone for a stranger

  // CRUID is the member who asks and add_CRUID the one asked. The request then shows on Li's side,
  // as a count and as an entry naming Zhang.
  ASSERT_EQ(action(zhangToken, {{"add_CRUID", kLi}, {"actionType", "1"}, {"CRUID", kZhang}, {"Name", "张伟"},
                                {"add_Name", "李娜"}})
                .value("Result").toInt(), 1);
  EXPECT_EQ(list(liToken, kLi, "1").value("Tag").toInt(), 1);
  const QJsonArray waiting = post("api/ViewData/GetAddFriend", {{"cruid", kLi}}, liToken).value("Data").toArray();
  ASSERT_EQ(waiting.size(), 1);
  EXPECT_EQ(waiting.at(0).toObject().value("CRUID").toString(), kZhang);

  // The roles swap for the answer: Li now acts, and add_CRUID names the one who asked. With
  // dealResult 2 the waiting count falls back to 0 and Zhang becomes her one friend.
  ASSERT_EQ(action(liToken, {{"CRUID", kLi}, {"Name", "李娜"}, {"actionType", "2"}, {"add_CRUID", kZhang},
                             {"add_Name", "张伟"}, {"dealResult", "2"}})
                .value("Result").toInt(), 1);
  EXPECT_EQ(list(liToken, kLi, "1").value("Tag").toInt(), 0);
  EXPECT_EQ(ids(list(liToken, kLi, "1")), QStringList{kZhang});
  // Fetched again, because the earlier reply still holds the state from before the friendship; the
  // phone is now shown.
  found = list(zhangToken, kZhang, "2", "1", "慢慢");
  EXPECT_EQ(entryOf(found, kLi).value("isFriend").toInt(), 1);
  EXPECT_EQ(entryOf(found, kLi).value("phone").toString(), "13912345672");

  // Zhang drops the friendship and the check reads Li's list, so it must end on both sides. A
  // second drop finds nothing left and answers 0.
  ASSERT_EQ(action(zhangToken, {{"CRUID", kZhang}, {"actionType", "3"}, {"add_CRUID", kLi}}).value("Result").toInt(), 1);
  EXPECT_FALSE(ids(list(liToken, kLi, "1")).contains(kZhang));
  EXPECT_EQ(action(zhangToken, {{"CRUID", kZhang}, {"actionType", "3"}, {"add_CRUID", kLi}}).value("Result").toInt(), 0);

  ASSERT_EQ(action(liToken, {{"CRUID", kLi}, {"actionType", "4"}, {"add_CRUID", "0"}}).value("Result").toInt(), 1);
  EXPECT_FALSE(ids(list(zhangToken, kZhang, "2", "1", "慢慢")).contains(kLi));
}

// 2000 Chinese characters are some 18 KB once form-encoded, past the HTTP
// library's own 8 KB form limit: the whole text is kept, the limits still hold.
TEST_F(PenPalRoutesTest, LongDeclarationIsKeptWhole) {
  QString text;
  // The phrase has ten characters, so i % 10 repeats it 200 times. Each character takes three
  // bytes in UTF-8 and nine once percent-encoded: 2000 × 9 = 18,000.
  for (int i = 0; text.size() < 2000; ++i) text += QStringLiteral("以笔会友，慢慢写信。").at(i % 10);
  ASSERT_EQ(text.size(), 2000);
  // Reads the store afresh on each call, so it shows what was really kept whatever the reply said.
  const auto declarationOf = [&](const char *member) {
    return host->store().document("penpals").value("declarations").toObject().value(member).toObject();
  };
  struct Case {
    const char *name;
    QString title, text, address;
    int result;  // 1 kept, below 1 refused
  };
  const QString place = QStringLiteral("四川省成都市");
  // The accepted case must come first, as every later pass compares the store with it. The refused
  // ones carry another title, so an overwrite shows even where text and place are the same as
  // those kept. Four times the text is 8,000 characters, about 72,000 bytes encoded.
  const std::vector<Case> cases = {
      {"2000 characters", QStringLiteral("寻找笔友"), text, place, 1},
      {"2001 characters", QStringLiteral("超长"), text + QChar(0x4FE1), place, 0},
      {"place of 61", QStringLiteral("超长"), text, QString(61, QChar(0x5E02)), 0},
      {"body past the cap", QStringLiteral("超长"), text.repeated(4), place, 0},
      {"blank title", QString(), text, place, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QJsonObject reply = post("api/ViewData/UpdatePenPal",
                                   {{"CRUID", kLi}, {"Title", c.title.toStdString()},
                                    {"DatingDeclaration", c.text.toStdString()}, {"LastAddress", c.address.toStdString()}},
                                   liToken);
    if (c.result == 1) {
      EXPECT_EQ(reply.value("Result").toInt(), 1);
    } else {
      EXPECT_LT(reply.value("Result").toInt(), 1);
    }
    // Only the first case is kept; the refused ones leave it as it was.
    EXPECT_EQ(declarationOf(kLi).value("DatingDeclaration").toString(), text);
    EXPECT_EQ(declarationOf(kLi).value("Title").toString(), QStringLiteral("寻找笔友"));
    EXPECT_EQ(declarationOf(kLi).value("LastAddress").toString(), place);
  }
  // The board hands the whole text on.
  const QJsonObject found = list(zhangToken, kZhang, "2", "1", "寻找笔友");
  EXPECT_EQ(entryOf(found, kLi).value("DatingDeclaration").toString(), text);
  // Another member cannot publish in his name with a long body either.
  EXPECT_EQ(post("api/ViewData/UpdatePenPal",
                 {{"CRUID", kLi}, {"Title", "冒名"}, {"DatingDeclaration", text.toStdString()}}, zhangToken)
                .value("Result").toInt(), -44);
  EXPECT_EQ(declarationOf(kLi).value("Title").toString(), QStringLiteral("寻找笔友"));
}

TEST_F(PenPalRoutesTest, NobodyActsForAnother) {
  ASSERT_EQ(publish(liToken, kLi, QStringLiteral("以笔会友")).value("Result").toInt(), 1);
  ASSERT_EQ(action(zhangToken, {{"add_CRUID", kLi}, {"actionType", "1"}, {"CRUID", kZhang}}).value("Result").toInt(), 1);
  // Taken after Li's declaration and Zhang's request exist, so the forged delete and the forged
  // answer have something real to change. It is a value, so later updates to the store leave it as
  // it is.
  const QJsonObject before = host->store().document("penpals");
  struct Forged {
    const char *name;
    std::string path;
    httplib::Params form;
    std::string token;
  };
  // The first six carry the wrong member's token or none. The last four use the member's own token
  // and are refused for what they ask.
  const std::vector<Forged> forged = {
      {"list as another", "api/ViewData/GetPenPalList", {{"CRUID", kLi}, {"actionType", "1"}, {"PageIndex", "1"}}, zhangToken},
      {"list without token", "api/ViewData/GetPenPalList", {{"CRUID", kZhang}, {"actionType", "2"}, {"PageIndex", "1"}}, ""},
      {"answer for another", "api/ViewData/ActionAddFriend",
       {{"CRUID", kLi}, {"actionType", "2"}, {"add_CRUID", kZhang}, {"dealResult", "2"}}, zhangToken},
      {"delete another's", "api/ViewData/ActionAddFriend", {{"CRUID", kLi}, {"actionType", "4"}, {"add_CRUID", "0"}}, zhangToken},
      {"publish as another", "api/ViewData/UpdatePenPal",
       {{"CRUID", kLi}, {"Title", "冒名"}, {"DatingDeclaration", "冒名"}}, zhangToken},
      {"requests of another", "api/ViewData/GetAddFriend", {{"cruid", kLi}}, zhangToken},
      {"ask oneself", "api/ViewData/ActionAddFriend", {{"CRUID", kZhang}, {"actionType", "1"}, {"add_CRUID", kZhang}}, zhangToken},
      {"answer no request", "api/ViewData/ActionAddFriend",
       {{"CRUID", kZhang}, {"actionType", "2"}, {"add_CRUID", kLi}, {"dealResult", "2"}}, zhangToken},
      {"answer 1", "api/ViewData/ActionAddFriend",
       {{"CRUID", kLi}, {"actionType", "2"}, {"add_CRUID", kZhang}, {"dealResult", "1"}}, liToken},
      {"title of 31", "api/ViewData/UpdatePenPal",
       {{"CRUID", kZhang}, {"Title", QString(31, QChar(0x7B14)).toStdString()}, {"DatingDeclaration", "x"}}, zhangToken},
  };
  for (const Forged &f : forged) {
    SCOPED_TRACE(f.name);
    EXPECT_LT(post(f.path, f.form, f.token).value("Result").toInt(), 1);
  }
  // Compares the whole document, once, after all the cases. For the listing cases the Result check
  // above is the telling one, as a read would leave the store alone anyway.
  EXPECT_EQ(host->store().document("penpals"), before);
  // The genuine answer beside them does change it.
  EXPECT_EQ(post("api/ViewData/ActionAddFriend",
                 {{"CRUID", kLi}, {"actionType", "2"}, {"add_CRUID", kZhang}, {"dealResult", "-1"}}, liToken)
                .value("Result").toInt(), 1);
  // Shows that the equality above can fail at all, and that Zhang's request was still open after
  // the forged answers.
  EXPECT_NE(host->store().document("penpals"), before);
}
}  // namespace
