// Group and contact operations under their client's id on the messaging host:
// each kind, sent again under its id on the same link, on a new link and
// after the host restarted, is answered as the first time and changes
// nothing more; a new id is a new operation; a frame without one is refused;
// a member's ids are kept for a day, the newest of them only.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "ImRawPeer.h"
#include "ImSeedSession.h"
#include "Standin.h"

namespace {

const imseed::Member kOpIdsSun{"13600136000", "sunli2026", "100300"};

// A reply as text, without its sequence number.
std::string opIdsAnswer(QJsonObject reply) {
  reply.remove(QStringLiteral("seq"));
  return QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace

class ImOpIds : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<VirtualClock>(double(QDateTime::currentSecsSinceEpoch()));
    Clock::install(clock);
    startHost();
  }
  void TearDown() override {
    host.reset();
    Clock::install(nullptr);
  }
  void startHost() {
    host = std::make_unique<Standin>(dir.path());
    ASSERT_TRUE(host->start());
  }
  // A new link signed in as m (the member's other links are told to go).
  std::unique_ptr<RawPeer> linkOf(const imseed::Member &m) {
    const QString account = QString::fromLatin1(m.cruID);
    if (!tokens.contains(account)) tokens.insert(account, imseed::apiToken(host->httpPort(), m));
    auto peer = std::make_unique<RawPeer>(host->wsPort());
    EXPECT_TRUE(peer->login(account, kImPw, tokens.value(account)).value("ok").toBool()) << m.cruID;
    return peer;
  }
  ImHubStore &store() { return host->hub().hubStore(); }
  QString groupOf(const QString &owner, const QStringList &invitees) {
    const ImHub::GroupOutcome made = host->hub().createGroup(owner, QStringLiteral("编号群"), invitees, 500, false);
    EXPECT_TRUE(made.refused.isEmpty()) << made.refused.toStdString();
    return made.group.groupId;
  }

  QTemporaryDir dir;
  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<Standin> host;
  QHash<QString, QString> tokens;
};

TEST_F(ImOpIds, EveryKindIsDoneOnceUnderItsIdAndARepeatGetsTheFirstAnswer) {
  struct Case {
    const char *name;
    imseed::Member actor;
    const char *watcher;  // the member its event is queued for ("" for none)
    std::function<QJsonObject()> frame;
    // Its event takes the place of the watcher's invitation to the group,
    // still queued: he hears the group once, as it is now.
    bool replaces = false;
  };
  const Case cases[] = {
      {"groupCreate", imseed::kZhang, "1002417",
       [] { return QJsonObject{{"op", "groupCreate"}, {"title", "新群"}, {"members", QJsonArray{"1002417"}}}; }},
      {"groupRename", imseed::kZhang, "1002417",
       [&] { return QJsonObject{{"op", "groupRename"}, {"groupId", groupOf("100231", {"1002417"})}, {"title", "改名"}}; },
       true},
      {"groupAdd", imseed::kZhang, "10025839",
       [&] {
         return QJsonObject{{"op", "groupAdd"}, {"groupId", groupOf("100231", {"1002417"})}, {"accounts", QJsonArray{"10025839"}}};
       }},
      {"groupRemove", imseed::kZhang, "10025839",
       [&] {
         return QJsonObject{{"op", "groupRemove"},
                            {"groupId", groupOf("100231", {"1002417", "10025839"})},
                            {"accounts", QJsonArray{"10025839"}}};
       },
       true},
      {"groupMute", imseed::kZhang, "",
       [&] { return QJsonObject{{"op", "groupMute"}, {"groupId", groupOf("100231", {})}, {"muted", true}}; }},
      {"groupQuit", imseed::kLi, "100231",
       [&] { return QJsonObject{{"op", "groupQuit"}, {"groupId", groupOf("100231", {"1002417"})}}; }},
      {"groupDissolve", imseed::kZhang, "1002417",
       [&] { return QJsonObject{{"op", "groupDissolve"}, {"groupId", groupOf("100231", {"1002417"})}}; }, true},
      {"contactRequest", imseed::kLi, "100264",
       [] { return QJsonObject{{"op", "contactRequest"}, {"account", "100264"}, {"message", "你好"}}; }},
      {"contactAccept", imseed::kLiu, "100231",
       [&] {
         EXPECT_TRUE(host->hub().requestContact("100231", "100264", QString()).isEmpty());
         return QJsonObject{{"op", "contactAccept"}, {"account", "100231"}};
       }},
      {"contactReject", kOpIdsSun, "1002417",
       [] { return QJsonObject{{"op", "contactReject"}, {"account", "1002417"}, {"reason", "1"}}; }},
      {"contactRemove", imseed::kZhang, "10025839",
       [] { return QJsonObject{{"op", "contactRemove"}, {"account", "10025839"}}; }},
  };
  struct Sent {
    imseed::Member actor;
    QString watcher;
    QJsonObject frame, answer;
    std::string text;
  };
  std::vector<Sent> sent;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QJsonObject frame = c.frame();
    frame.insert("opId", QStringLiteral("op-%1").arg(QLatin1String(c.name)));
    const QString watcher = QString::fromLatin1(c.watcher);
    const int before = watcher.isEmpty() ? 0 : store().queuedCount(watcher);
    std::unique_ptr<RawPeer> link = linkOf(c.actor);
    const QJsonObject answer = link->request(frame);
    const std::string first = opIdsAnswer(answer);
    ASSERT_TRUE(answer.value("ok").toBool()) << first;
    const int queued = watcher.isEmpty() ? 0 : store().queuedCount(watcher);
    if (!watcher.isEmpty()) EXPECT_EQ(queued, before + (c.replaces ? 0 : 1));
    // Again on the same link, and on a new one.
    EXPECT_EQ(opIdsAnswer(link->request(frame)), first);
    EXPECT_EQ(opIdsAnswer(linkOf(c.actor)->request(frame)), first);
    if (!watcher.isEmpty()) EXPECT_EQ(store().queuedCount(watcher), queued);
    sent.push_back({c.actor, watcher, frame, answer, first});
  }

  // The host restarted keeps them.
  QHash<QString, int> queued;
  for (const Sent &s : sent)
    if (!s.watcher.isEmpty()) queued.insert(s.watcher, store().queuedCount(s.watcher));
  host.reset();
  startHost();
  for (const Sent &s : sent) {
    SCOPED_TRACE(s.frame.value("op").toString().toStdString());
    EXPECT_EQ(opIdsAnswer(linkOf(s.actor)->request(s.frame)), s.text);
  }
  for (auto it = queued.cbegin(); it != queued.cend(); ++it)
    EXPECT_EQ(store().queuedCount(it.key()), it.value()) << it.key().toStdString();

  // The id decides, not the content: under a new id the same form is a new
  // operation, judged as it stands.
  QJsonObject create = sent.front().frame;
  create.insert("opId", "op-groupCreate-2");
  const QJsonObject second = linkOf(imseed::kZhang)->request(create);
  ASSERT_TRUE(second.value("ok").toBool());
  EXPECT_NE(second.value("group").toObject().value("groupId"), sent.front().answer.value("group").toObject().value("groupId"));
  QJsonObject remove = sent.back().frame;
  remove.insert("opId", "op-contactRemove-2");
  EXPECT_EQ(linkOf(imseed::kZhang)->request(remove).value("code").toString(), "noContact");

  // A day later the id is forgotten: sent again, it is done again.
  clock->advance(ImHubStore::kOpSeconds + 1);
  const QJsonObject later = linkOf(imseed::kZhang)->request(sent.front().frame);
  ASSERT_TRUE(later.value("ok").toBool()) << QJsonDocument(later).toJson().toStdString();
  EXPECT_NE(later.value("group").toObject().value("groupId"), sent.front().answer.value("group").toObject().value("groupId"));
}

TEST_F(ImOpIds, AnOperationWithoutAWellFormedIdIsRefusedAndNothingIsDone) {
  std::unique_ptr<RawPeer> zhang = linkOf(imseed::kZhang);
  const int queued = store().queuedCount("1002417");
  for (const QJsonValue &id : {QJsonValue(), QJsonValue(""), QJsonValue(7), QJsonValue("空 格"), QJsonValue(QString(65, 'a'))}) {
    QJsonObject frame{{"op", "groupCreate"}, {"title", "无号群"}, {"members", QJsonArray{"1002417"}}};
    if (!id.isNull()) frame.insert("opId", id);
    EXPECT_EQ(zhang->request(frame).value("code").toString(), "badRequest") << QJsonDocument(frame).toJson().toStdString();
    EXPECT_EQ(zhang->request({{"op", "contactRemove"}, {"account", "1002417"}, {"opId", id}}).value("code").toString(),
              "badRequest");
  }
  EXPECT_EQ(store().queuedCount("1002417"), queued);
  EXPECT_TRUE(store().areContacts("100231", "1002417"));
}

TEST_F(ImOpIds, AMembersIdsAreKeptForADayTheNewestOfThemOnly) {
  const double t0 = 1000;
  auto keep = [&](const QString &account, const QString &id, double at) {
    const ImHubStore::Done done{account, id, {{"n", id}}, at};
    ASSERT_EQ(store().setMuted("1445330000001", account, true, &done), 1);
  };
  keep("1002417", "hers", t0);
  for (int i = 0; i <= ImHubStore::kOpsKept; ++i) keep("100231", QStringLiteral("his%1").arg(i), t0 + 1 + i);
  const double now = t0 + ImHubStore::kOpsKept + 10;
  // His oldest gave way to his newest; hers stays.
  EXPECT_FALSE(store().opAnswer("100231", "his0", now));
  EXPECT_EQ(store().opAnswer("100231", "his1", now), QJsonObject({{"n", "his1"}}));
  EXPECT_TRUE(store().opAnswer("100231", QStringLiteral("his%1").arg(ImHubStore::kOpsKept), now));
  EXPECT_EQ(store().opAnswer("1002417", "hers", now), QJsonObject({{"n", "hers"}}));
  // A day after it was done an id is gone.
  EXPECT_TRUE(store().opAnswer("1002417", "hers", t0 + ImHubStore::kOpSeconds));
  EXPECT_FALSE(store().opAnswer("1002417", "hers", t0 + ImHubStore::kOpSeconds + 1));
  // A kept id is not kept twice: the change under it is not made.
  const ImHubStore::Done again{"1002417", "hers", {{"n", "again"}}, t0 + 5};
  EXPECT_EQ(store().setMuted("1445330000002", "1002417", true, &again), -1);
  EXPECT_FALSE(store().isMuted("1445330000002", "1002417"));
}
