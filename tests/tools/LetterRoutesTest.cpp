// The stand-in's letter actions: a signed-in member stores a draft (its id
// comes back as a number in "Tag"), changes it and sends it; the letter is
// kept coded as sent, with the writer's phone and the creation time. Other
// members, missing sessions, foreign or sent letters and bodies that do not
// decode under their own key change nothing.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <algorithm>
#include <functional>
#include <QJsonObject>

#include "Clock.h"
#include "SecurityUtil.h"
#include "SignedInRoutes.h"
#include "StandinStore.h"
#include "StandinUpload.h"

// A namespace of its own: the test programs are built in unity batches.
namespace letter_routes_test {

constexpr const char *kCoding = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF";

std::string coded(const QString &body, int start) {
  const QString key = QString::fromLatin1(kCoding).mid(start, 16);
  QString iv;
  for (auto it = key.crbegin(); it != key.crend(); ++it) iv.append(*it);
  return SecurityUtil::encryptAESData(body, key, iv).value().toStdString();
}

// A delivery date that has come, so the letter is in the inbox at once.
std::string today() { return Clock::instance().currentDateTime().toString("yyyy-MM-dd").toStdString(); }

httplib::Params letter(const std::string &cruid, const std::string &action, const std::string &id = "") {
  return {{"AddresseeCRUID", "1002417"}, {"AddresseeName", "李娜"},    {"AddresseePhone", "13912345672"},
          {"Blessing", "身体健康！"},     {"CRUID", cruid},            {"Greetings", "您好！"},
          {"ID", id},                    {"Image", ""},               {"RecoveryCoding", ""},
          {"SecurityRules", ""},         {"Signature", "学生"},       {"SignatureTime", "2026-12-14"},
          {"Title", "问候"},             {"actionType", action},      {"content", coded("见字如面。", 3)},
          {"formName", "张伟"},          {"invoke", "尊敬的李老师"}, {"k", "3"},
          {"k_", ""},                    {"sState", action == "5" ? "4" : "1"},
          {"sendTime", action == "5" ? today() : ""},
          {"tType", "5"},                {"Coding", kCoding}};
}

void set(httplib::Params &p, const std::string &key, const std::string &value) {
  p.erase(key);
  p.emplace(key, value);
}

class LetterRoutesTest : public SignedInRoutes {
 protected:
  static constexpr const char *kPath = "api/ViewData/c_CorrespondenceAction";
  QJsonObject letters() { return host->store().document("letters").value("items").toObject(); }
  // An upload as the editor makes it: the entry "uploads/<name>.jpg#w#h".
  std::string upload() { return standinupload::entry(host->httpPort(), zhangToken); }
};

TEST_F(LetterRoutesTest, DraftChangedThenSentUnderBothPaths) {
  const QJsonObject saved = post(kPath, letter(kZhang, "1"), zhangToken);
  ASSERT_EQ(saved.value("Result").toInt(), 1);
  ASSERT_TRUE(saved.value("Tag").isDouble());
  const std::string id = std::to_string(saved.value("Tag").toInteger());

  // The app's own form: the base address ends in "/" and the path begins with one.
  httplib::Params changed = letter(kZhang, "2", id);
  set(changed, "Title", "再次问候");
  const QJsonObject updated = post(std::string("/") + kPath, changed, zhangToken);
  EXPECT_EQ(updated.value("Result").toInt(), 1);
  EXPECT_EQ(updated.value("Tag").toInteger(), saved.value("Tag").toInteger());
  ASSERT_EQ(letters().size(), 1);

  EXPECT_EQ(post(std::string("/") + kPath, letter(kZhang, "5", id), zhangToken).value("Result").toInt(), 1);
  const QJsonObject stored = letters().value(QString::fromStdString(id)).toObject();
  EXPECT_EQ(stored.value("Title").toString(), "问候");  // the send carries the whole record
  EXPECT_EQ(stored.value("sState").toString(), "4");
  EXPECT_EQ(stored.value("sendTime").toString().toStdString(), today());
  EXPECT_EQ(stored.value("SenderPhone").toString(), "13800138001");
  EXPECT_EQ(stored.value("CreateTime").toString().size(), 19);
  EXPECT_EQ(stored.value("Coding").toString(), kCoding);
  EXPECT_EQ(stored.value("k").toString(), "3");
  EXPECT_EQ(stored.value("tType").toString(), "5");
  EXPECT_EQ(stored.value("CRUID").toString(), kZhang);
  EXPECT_EQ(stored.value("content").toString().toStdString(), coded("见字如面。", 3));
}

TEST_F(LetterRoutesTest, OnlyTheSessionMemberChangesOnlyOwnDrafts) {
  const QJsonObject saved = post(kPath, letter(kZhang, "1"), zhangToken);
  ASSERT_EQ(saved.value("Result").toInt(), 1);
  const std::string id = std::to_string(saved.value("Tag").toInteger());
  const QJsonObject before = letters();

  struct Case {
    const char *what;
    httplib::Params form;
    std::string token;
    int result;
  };
  httplib::Params badBody = letter(kZhang, "1");
  set(badBody, "k", "4");  // the body was coded from start 3
  httplib::Params farStart = letter(kZhang, "1");
  set(farStart, "k", "15");
  httplib::Params badCoding = letter(kZhang, "1");
  set(badCoding, "Coding", "abcdefghijklmnopqrstuvwxyzabcdef");
  httplib::Params badType = letter(kZhang, "1");
  set(badType, "tType", "6");
  httplib::Params foreignPicture = letter(kZhang, "1");
  set(foreignPicture, "Image", "../members.json");
  httplib::Params noDate = letter(kZhang, "5", id);
  set(noDate, "sendTime", "");
  const std::vector<Case> cases{
      {"no session", letter(kZhang, "1"), "", -44},
      {"another member's name", letter(kZhang, "1"), liToken, -44},
      {"a draft of another member", letter(kLi, "2", id), liToken, 0},
      {"a send of another member's draft", letter(kLi, "5", id), liToken, 0},
      {"an id that does not exist", letter(kZhang, "2", "999"), zhangToken, 0},
      {"a body that does not decode", badBody, zhangToken, 0},
      {"a start past 14", farStart, zhangToken, 0},
      {"a coding string of small letters", badCoding, zhangToken, 0},
      {"an unknown type", badType, zhangToken, 0},
      {"a picture that is no upload", foreignPicture, zhangToken, 0},
      {"a send without a date", noDate, zhangToken, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(post(kPath, c.form, c.token).value("Result").toInt(), c.result) << c.what;
    EXPECT_EQ(letters(), before) << c.what;
  }

  // Once sent, a letter is no draft any more.
  ASSERT_EQ(post(kPath, letter(kZhang, "5", id), zhangToken).value("Result").toInt(), 1);
  const QJsonObject sent = letters();
  EXPECT_EQ(post(kPath, letter(kZhang, "2", id), zhangToken).value("Result").toInt(), 0);
  EXPECT_EQ(post(kPath, letter(kZhang, "5", id), zhangToken).value("Result").toInt(), 0);
  EXPECT_EQ(letters(), sent);
}

TEST_F(LetterRoutesTest, LettersSurviveARestart) {
  const QJsonObject saved = post(kPath, letter(kZhang, "1"), zhangToken);
  ASSERT_EQ(saved.value("Result").toInt(), 1);
  host.reset();
  host = std::make_unique<Standin>(state.path());
  ASSERT_TRUE(host->start());
  EXPECT_EQ(letters().size(), 1);
  // Ids go on from where they were.
  zhangToken = signIn("13800138001", "zhangwei123");
  const QJsonObject next = post(kPath, letter(kZhang, "1"), zhangToken);
  EXPECT_EQ(next.value("Tag").toInteger(), saved.value("Tag").toInteger() + 1);
}

class LetterBoxRoutesTest : public LetterRoutesTest {
 protected:
  static constexpr const char *kList = "/api/ViewData/Get_c_CorrespondenceAction";
  // Ids of one of the member's lists, page by page.
  std::vector<std::string> ids(const char *cruid, const std::string &token, const char *tType, const char *sState,
                               int page = 1) {
    const QJsonObject r = post(kList, {{"CRUID", cruid}, {"PageIndex", std::to_string(page)}, {"tType", tType},
                                       {"sState", sState}}, token);
    EXPECT_EQ(r.value("Result").toInt(), 1);
    std::vector<std::string> out;
    for (const QJsonValue &v : r.value("Data").toArray()) out.push_back(v.toObject().value("ID").toString().toStdString());
    return out;
  }
  // Zhang's letter to Li, sent; its id.
  std::string sendToLi(bool byPhoneOnly = false) {
    httplib::Params form = letter(kZhang, "1");
    if (byPhoneOnly) set(form, "AddresseeCRUID", "");
    const std::string id = std::to_string(post(kPath, form, zhangToken).value("Tag").toInteger());
    httplib::Params send = letter(kZhang, "5", id);
    if (byPhoneOnly) set(send, "AddresseeCRUID", "");
    EXPECT_EQ(post(kPath, send, zhangToken).value("Result").toInt(), 1);
    return id;
  }
  int action(const std::string &token, const std::string &id, const char *actionType, const char *box = "") {
    return post(kPath, {{"ID", id}, {"actionType", actionType}, {"k_", box}, {"sState", "2"}}, token)
        .value("Result")
        .toInt();
  }
};

TEST_F(LetterBoxRoutesTest, SentLetterGoesRoundTheFourLists) {
  const std::string draft = std::to_string(post(kPath, letter(kZhang, "1"), zhangToken).value("Tag").toInteger());
  const std::string sent = sendToLi();
  const std::string byPhone = sendToLi(true);
  using V = std::vector<std::string>;
  EXPECT_EQ(ids(kZhang, zhangToken, "2", "1"), V{draft});
  EXPECT_EQ(ids(kZhang, zhangToken, "3", "2"), (V{byPhone, sent}));
  EXPECT_EQ(ids(kLi, liToken, "1", "2"), (V{byPhone, sent}));
  EXPECT_EQ(ids(kZhang, zhangToken, "1", "2"), V{});

  // What the box and the reader read: "k" a number, the time keys, the inbox state.
  const QJsonObject page = post(kList, {{"CRUID", kLi}, {"PageIndex", "1"}, {"tType", "1"}, {"sState", "2"}}, liToken);
  const QJsonObject row = page.value("Data").toArray().at(1).toObject();
  EXPECT_TRUE(row.value("k").isDouble());
  EXPECT_EQ(row.value("k").toInt(), 3);
  EXPECT_EQ(row.value("sState").toString(), "2");
  EXPECT_EQ(row.value("SenderPhone").toString(), "13800138001");
  EXPECT_FALSE(row.value("_sendTime").toString().isEmpty());
  EXPECT_EQ(row.value("_send_Time"), row.value("_sendTime"));

  // Only the addressee marks it read; then it moves to the read list.
  EXPECT_EQ(action(zhangToken, sent, "4"), 0);
  EXPECT_EQ(action(liToken, sent, "4"), 1);
  EXPECT_EQ(ids(kLi, liToken, "1", "2"), V{byPhone});
  EXPECT_EQ(ids(kLi, liToken, "1", "3"), V{sent});

  // Deleting takes a letter out of the named box only, and only the owner's.
  EXPECT_EQ(action(liToken, draft, "3", "3"), 0);
  EXPECT_EQ(action(liToken, sent, "3", "2"), 0);
  EXPECT_EQ(action(liToken, sent, "3", "1"), 1);
  EXPECT_EQ(ids(kLi, liToken, "1", "3"), V{});
  EXPECT_EQ(ids(kZhang, zhangToken, "3", "2"), (V{byPhone, sent}));
  EXPECT_EQ(action(zhangToken, sent, "3", "2"), 1);
  EXPECT_EQ(ids(kZhang, zhangToken, "3", "2"), V{byPhone});
  EXPECT_EQ(action(zhangToken, draft, "3", "3"), 1);
  EXPECT_EQ(ids(kZhang, zhangToken, "2", "1"), V{});
  EXPECT_EQ(action("", byPhone, "3", "1"), -44);
}

// A long letter is far beyond the HTTP library's own 8 KB form limit once
// coded; it is kept and read back whole by the addressee.
TEST_F(LetterBoxRoutesTest, ALongLetterArrivesAndReadsBackWhole) {
  QString body;
  for (int i = 0; i < 3000; ++i) body.append(QChar(0x4E00 + (i * 37) % 20000));
  httplib::Params draft = letter(kZhang, "1");
  set(draft, "content", coded(body, 3));
  const std::string id = std::to_string(post(kPath, draft, zhangToken).value("Tag").toInteger());
  httplib::Params send = letter(kZhang, "5", id);
  set(send, "content", coded(body, 3));
  ASSERT_EQ(post(kPath, send, zhangToken).value("Result").toInt(), 1);

  const QJsonObject page = post(kList, {{"CRUID", kLi}, {"PageIndex", "1"}, {"tType", "1"}, {"sState", "2"}}, liToken);
  ASSERT_EQ(page.value("Data").toArray().size(), 1);
  const QJsonObject row = page.value("Data").toArray().at(0).toObject();
  EXPECT_EQ(row.value("ID").toString().toStdString(), id);
  EXPECT_EQ(row.value("content").toString().toStdString(), coded(body, 3));
}

TEST_F(LetterBoxRoutesTest, PagesOfTenAndOnlyTheSessionMember) {
  std::vector<std::string> all;
  for (int i = 0; i < 12; ++i) all.insert(all.begin(), sendToLi());
  EXPECT_EQ(ids(kLi, liToken, "1", "2", 1), std::vector<std::string>(all.begin(), all.begin() + 10));
  EXPECT_EQ(ids(kLi, liToken, "1", "2", 2), std::vector<std::string>(all.begin() + 10, all.end()));
  EXPECT_EQ(ids(kLi, liToken, "1", "2", 3), std::vector<std::string>{});
  EXPECT_EQ(post(kList, {{"CRUID", kLi}, {"PageIndex", "1"}, {"tType", "1"}, {"sState", "2"}}, zhangToken)
                .value("Result")
                .toInt(),
            -44);
}

TEST_F(LetterBoxRoutesTest, ALetterWaitsForItsDeliveryDate) {
  const std::string draft = std::to_string(post(kPath, letter(kZhang, "1"), zhangToken).value("Tag").toInteger());
  httplib::Params send = letter(kZhang, "5", draft);
  const QDateTime now = Clock::instance().currentDateTime();
  set(send, "sendTime", now.addDays(2).toString("yyyy-MM-dd").toStdString());
  ASSERT_EQ(post(kPath, send, zhangToken).value("Result").toInt(), 1);
  using V = std::vector<std::string>;
  EXPECT_EQ(ids(kZhang, zhangToken, "3", "2"), V{draft});  // in his sent record at once
  EXPECT_EQ(ids(kLi, liToken, "1", "2"), V{});
  EXPECT_EQ(action(liToken, draft, "4"), 0);  // not hers to open yet
  auto later = std::make_shared<VirtualClock>(Clock::instance().now() + 2 * 86400);
  Clock::install(later);
  EXPECT_EQ(ids(kLi, liToken, "1", "2"), V{draft});
  EXPECT_EQ(action(liToken, draft, "4"), 1);
  Clock::install(nullptr);
}

// What the editor shows for a refused save is the host's message: each names
// what is wrong. The body limit is the editor's (10000 characters).
TEST_F(LetterRoutesTest, RefusalsNameTheFaultAndTheBodyLimitIsTheEditors) {
  struct Case {
    const char *what;
    const char *key;
    std::string value;
    int result;
    const char *message;
  };
  const QString atLimit(10000, QChar(0x4E66));  // "书" ten thousand times
  const std::vector<Case> cases{
      {"a body at the limit", "content", coded(atLimit, 3), 1, ""},
      {"a body one past it", "content", coded(atLimit + QChar(0x4E66), 3), 0, "书信正文不能超过10000个字"},
      {"a number with a comma", "AddresseePhone", "15,12345678", 0, "收信人手机号无效"},
      {"a picture path up a folder", "Image", "uploads/..", 0, "书信图片无效"},
      {"a picture path of dots", "Image", "uploads/....jpg#1#1", 0, "书信图片无效"},
      {"an upload as the image host names it", "Image", upload(), 1, ""},
  };
  for (const Case &c : cases) {
    httplib::Params form = letter(kZhang, "1");
    set(form, c.key, c.value);
    const QJsonObject answer = post(kPath, form, zhangToken);
    EXPECT_EQ(answer.value("Result").toInt(), c.result) << c.what;
    if (c.result != 1) EXPECT_EQ(answer.value("Message").toString(), QString::fromUtf8(c.message)) << c.what;
  }
}

// Every check holds to the very end of its field: a sound value with a final
// line break, carriage return or blank is refused with the field's message
// and never stored; the value as it should be is taken.
TEST_F(LetterRoutesTest, AFinalLineBreakIsNoPartOfASoundField) {
  struct Field {
    const char *key;
    std::function<std::string()> sound;
    const char *message;
  };
  // Each try names a fresh upload of its own.
  const auto constant = [](const char *v) { return [v] { return std::string(v); }; };
  const Field fields[] = {{"Image", [this] { return upload(); }, "书信图片无效"},
                          {"Coding", constant(kCoding), "书信内容无效"},
                          {"k", constant("3"), "书信内容无效"},
                          {"AddresseePhone", constant("13912345672"), "收信人手机号无效"},
                          {"AddresseeCRUID", constant("1002417"), "书信信息无效"}};
  for (const Field &f : fields) {
    for (const char *end : {"\n", "\r\n", " "}) {
      SCOPED_TRACE(f.key + QByteArray(end).toPercentEncoding().toStdString());
      httplib::Params form = letter(kZhang, "1");
      set(form, f.key, f.sound() + end);
      const QJsonObject answer = post(kPath, form, zhangToken);
      EXPECT_EQ(answer.value("Result").toInt(), 0);
      EXPECT_EQ(answer.value("Message").toString(), QString::fromUtf8(f.message));
    }
    httplib::Params form = letter(kZhang, "1");
    set(form, f.key, f.sound());
    EXPECT_EQ(post(kPath, form, zhangToken).value("Result").toInt(), 1) << f.key;
  }
  EXPECT_EQ(letters().size(), qsizetype(std::size(fields)));
}

// The control that lets a letter dated for a later day arrive now, one by id
// or every one waiting; letters already delivered keep their day.
TEST_F(LetterBoxRoutesTest, DeliverNowBringsWaitingLettersToTheInbox) {
  const std::string tomorrow =
      Clock::instance().currentDateTime().date().addDays(1).toString("yyyy-MM-dd").toStdString();
  std::vector<std::string> later;
  for (int i = 0; i < 2; ++i) {
    const std::string id = std::to_string(post(kPath, letter(kZhang, "1"), zhangToken).value("Tag").toInteger());
    httplib::Params send = letter(kZhang, "5", id);
    set(send, "sendTime", tomorrow);
    ASSERT_EQ(post(kPath, send, zhangToken).value("Result").toInt(), 1);
    later.push_back(id);
  }
  const std::string now = sendToLi();
  using V = std::vector<std::string>;
  EXPECT_EQ(ids(kLi, liToken, "1", "2"), V{now});
  const auto deliver = [&](const httplib::Params &form) {
    httplib::Result r = client().Post("/standin/letters/deliver", form);
    EXPECT_TRUE(r && r->status == 200);
    return r ? QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object().value("delivered").toInt() : -1;
  };
  const auto inbox = [&] {
    V got = ids(kLi, liToken, "1", "2");
    std::sort(got.begin(), got.end());
    return got;
  };
  const auto sorted = [](V v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(deliver({{"id", later[0]}}), 1);
  EXPECT_EQ(inbox(), sorted({now, later[0]}));
  EXPECT_EQ(deliver({}), 1);
  EXPECT_EQ(inbox(), sorted({now, later[0], later[1]}));
  EXPECT_EQ(deliver({}), 0);
}

// A draft's pictures are the image host's uploads: those a change leaves out
// go once the change is stored, and a deleted draft's with it; one another
// letter still names stays, and a change the store does not take keeps them.
class LetterPictureRoutesTest : public LetterRoutesTest {
 protected:
  int served(const std::string &entry) {
    const auto res = client().Get(Standin::imagePrefix() + entry.substr(0, entry.find('#')));
    return res ? res->status : -1;
  }
  std::string draft(const std::string &images) {
    httplib::Params form = letter(kZhang, "1");
    set(form, "Image", images);
    const QJsonObject saved = post(kPath, form, zhangToken);
    EXPECT_EQ(saved.value("Result").toInt(), 1);
    return std::to_string(saved.value("Tag").toInteger());
  }
  int change(const std::string &id, const std::string &images) {
    httplib::Params form = letter(kZhang, "2", id);
    set(form, "Image", images);
    return post(kPath, form, zhangToken).value("Result").toInt();
  }
};

TEST_F(LetterPictureRoutesTest, ADraftsReplacedPicturesGoOnceTheChangeIsStored) {
  const std::string kept = upload(), dropped = upload(), shared = upload(), added = upload();
  const std::string id = draft(kept + "," + dropped + "," + shared);
  draft(shared);  // another draft names it too
  for (const std::string &e : {kept, dropped, shared}) ASSERT_EQ(served(e), 200) << e;

  ASSERT_EQ(change(id, kept + "," + added), 1);
  EXPECT_EQ(served(dropped), 404) << "left out of the draft";
  EXPECT_EQ(served(shared), 200) << "another letter still names it";
  EXPECT_EQ(served(kept), 200);
  EXPECT_EQ(served(added), 200);

  // Deleted, the draft takes its pictures along.
  ASSERT_EQ(post(kPath, {{"actionType", "3"}, {"ID", id}, {"k_", "3"}}, zhangToken).value("Result").toInt(), 1);
  EXPECT_EQ(served(kept), 404);
  EXPECT_EQ(served(added), 404);
  EXPECT_EQ(served(shared), 200);
}

TEST_F(LetterPictureRoutesTest, AChangeTheStoreDoesNotTakeKeepsTheDraftsPictures) {
  const std::string first = upload(), second = upload();
  const std::string id = draft(first);
  // Folders where the letters document and its journal are written.
  for (const char *name : {"letters.json", "letters.journal"}) {
    const QString path = QDir(state.path()).filePath(name);
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));
  }
  EXPECT_EQ(change(id, second), 0);
  EXPECT_EQ(served(first), 200);
  EXPECT_EQ(post(kPath, {{"actionType", "3"}, {"ID", id}, {"k_", "3"}}, zhangToken).value("Result").toInt(), 0);
  EXPECT_EQ(served(first), 200);
  // Once the document can be written again, the same change takes it away.
  for (const char *name : {"letters.json", "letters.journal"}) ASSERT_TRUE(QDir(QDir(state.path()).filePath(name)).removeRecursively());
  EXPECT_EQ(change(id, second), 1);
  EXPECT_EQ(served(first), 404);
  EXPECT_EQ(served(second), 200);
}

}  // namespace letter_routes_test
