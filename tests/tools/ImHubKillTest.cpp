// The stand-in program killed (SIGKILL) again and again while members send
// texts at once, one-to-one and to a group (each fanned out to its six other
// members), and started again on its folder; each member's script signs in
// again and sends, under their ids, the texts it had no answer for, as the
// app does. The host writes a turn's texts in one transaction and answers
// them once it is committed: every text answered before a kill is kept, every
// text is queued once for each of its recipients, and the ledger's tables
// hold the counts of what they were charged for.
#include <gtest/gtest.h>

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "HostProbe.h"
#include "StandinProgram.h"
#include "StandinToken.h"

namespace {

using namespace std::chrono_literals;

struct KillMember {
  const char *phone, *password, *cruID;
};
const KillMember kKillTexters[] = {{"13800138001", "zhangwei123", "100231"},
                                   {"13912345672", "lina888888", "1002417"},
                                   {"15012345673", "wangfang66", "10025839"},
                                   {"18612345674", "liuyang2024", "100264"}};
// 孙丽 makes a group of her six friends; she and 单雄信 write to it.
const KillMember kKillOwner{"13600136000", "sunli2026", "100300"};
const KillMember kKillGroupTexter{"13600136001", "shanxiongxin1", "100301"};
const char *const kKillGroupMembers[] = {"100301", "100302", "100303", "100304", "100305", "100306"};
// 陈静 never signs in: what comes for her stays queued.
const char *const kKillAway = "100275";

std::string killFrame(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }
QJsonObject killParsed(const std::string &text) { return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object(); }

// One member's script: its texts a window at a time, and after a lost link
// a new sign-in and, first, the texts not answered, under their ids.
class KillTexter {
 public:
  KillTexter(std::string account, std::string token, QString to, int chatType, int total)
      : account_(std::move(account)), token_(std::move(token)), to_(std::move(to)), chatType_(chatType) {
    for (int i = 0; i < total; ++i) ids_.push_back(QString::fromStdString(account_) + "-" + QString::number(i));
  }
  void run(const std::atomic<quint16> &port, const std::atomic<bool> &stop) {
    size_t next = 0;
    while (!stop && answeredCount() < int(ids_.size())) {
      const quint16 at = port.load();
      const int fd = at ? hostprobe::connectFrom(at, "127.0.0.1", 10000) : -1;
      if (fd < 0 || !hostprobe::handshake(fd) || !hostprobe::signIn(fd, account_, token_)) {
        if (fd >= 0) ::close(fd);
        std::this_thread::sleep_for(20ms);
        continue;
      }
      std::deque<QString> again;
      for (size_t i = 0; i < next; ++i)
        if (!answered(ids_[i])) again.push_back(ids_[i]);
      resent_ += int(again.size());
      std::map<int, QString> inFlight;
      int seq = 10;
      for (bool alive = true; alive && !stop;) {
        while (inFlight.size() < 64 && (!again.empty() || next < ids_.size())) {
          const QString id = again.empty() ? ids_[next++] : again.front();
          if (!again.empty()) again.pop_front();
          const QJsonObject text{{"op", "msg"}, {"seq", ++seq}, {"id", id}, {"to", to_}, {"chatType", chatType_},
                                 {"body", QJsonObject{{"kind", 1}, {"text", "在吗 " + id}}}};
          if (!hostprobe::sendText(fd, killFrame(text))) {
            alive = false;
            break;
          }
          inFlight[seq] = id;
        }
        if (inFlight.empty()) break;
        const std::optional<std::string> text = alive ? hostprobe::readText(fd) : std::nullopt;
        if (!text) break;
        const QJsonObject frame = killParsed(*text);
        const auto it = inFlight.find(frame.value("seq").toInt(-1));
        if (frame.value("op") != "reply" || it == inFlight.end()) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        if (frame.value("ok").toBool()) answered_.insert(it->second);
        else refused_.push_back(it->second + ": " + frame.value("code").toString());
        inFlight.erase(it);
      }
      ::close(fd);
    }
  }
  bool answered(const QString &id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return answered_.contains(id);
  }
  int answeredCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return int(answered_.size());
  }
  QStringList refused() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return refused_;
  }
  const std::vector<QString> &ids() const { return ids_; }
  int resent() const { return resent_; }
  const std::string &account() const { return account_; }

 private:
  const std::string account_, token_;
  const QString to_;
  const int chatType_;
  std::vector<QString> ids_;
  mutable std::mutex mutex_;
  QSet<QString> answered_;
  QStringList refused_;
  std::atomic<int> resent_{0};
};

// Rows of the host's file, read once it has closed it.
class KillTables {
 public:
  explicit KillTables(const QString &file) { sqlite3_open_v2(file.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr); }
  ~KillTables() { sqlite3_close(db_); }
  KillTables(const KillTables &) = delete;
  KillTables &operator=(const KillTables &) = delete;
  // Each row's columns as texts.
  QList<QStringList> rows(const char *sql) const {
    QList<QStringList> out;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) return out;
    while (sqlite3_step(st) == SQLITE_ROW) {
      QStringList row;
      for (int i = 0; i < sqlite3_column_count(st); ++i)
        row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
      out << row;
    }
    sqlite3_finalize(st);
    return out;
  }

 private:
  sqlite3 *db_ = nullptr;
};

TEST(ImHubKill, AKillMidTurnLosesNoAnsweredTextAndQueuesNoneTwice) {
  QTemporaryDir data;
  StandinProgram host;
  const QString state = data.filePath("state");
  ASSERT_TRUE(host.start(state, data.filePath("standin.log"))) << "the stand-in did not start";
  const auto tokenOf = [&](const KillMember &m) { return standinlogin::sessionToken(host.httpPort(), m.phone, m.password); };

  // 孙丽's group of her six friends, made once.
  const std::string ownerToken = tokenOf(kKillOwner);
  QString group;
  {
    const int fd = hostprobe::connectFrom(host.wsPort(), "127.0.0.1", 30000);
    ASSERT_TRUE(fd >= 0 && hostprobe::handshake(fd) && hostprobe::signIn(fd, kKillOwner.cruID, ownerToken));
    QJsonArray members;
    for (const char *m : kKillGroupMembers) members.append(m);
    ASSERT_TRUE(hostprobe::sendText(fd, killFrame({{"op", "groupCreate"}, {"seq", 2}, {"opId", "kill-group"},
                                                   {"title", "七人群"}, {"members", members}})));
    for (std::optional<std::string> text; group.isEmpty() && (text = hostprobe::readText(fd));) {
      const QJsonObject frame = killParsed(*text);
      if (frame.value("op") == "reply" && frame.value("seq").toInt() == 2)
        group = frame.value("group").toObject().value("groupId").toString();
    }
    ::close(fd);
  }
  ASSERT_FALSE(group.isEmpty()) << "the group";

  constexpr int kEach = 300, kKills = 3;
  std::vector<std::unique_ptr<KillTexter>> texters;
  for (const KillMember &m : kKillTexters)
    texters.push_back(std::make_unique<KillTexter>(m.cruID, tokenOf(m), kKillAway, 0, kEach));
  texters.push_back(std::make_unique<KillTexter>(kKillOwner.cruID, ownerToken, group, 1, kEach));
  texters.push_back(std::make_unique<KillTexter>(kKillGroupTexter.cruID, tokenOf(kKillGroupTexter), group, 1, kEach));
  const auto answeredInAll = [&] {
    int n = 0;
    for (const auto &t : texters) n += t->answeredCount();
    return n;
  };

  std::atomic<quint16> port{host.wsPort()};
  std::atomic<bool> stop{false};
  std::vector<std::thread> running;
  for (const auto &t : texters) running.emplace_back([&t, &port, &stop] { t->run(port, stop); });
  const int all = int(texters.size()) * kEach;
  // Killed while the texts flow, each time further on, and started again.
  for (int kill = 1; kill <= kKills; ++kill) {
    const bool flowed = QTest::qWaitFor([&] { return answeredInAll() >= kill * all / (kKills + 1); }, 120000);
    EXPECT_TRUE(flowed) << "answered " << answeredInAll() << " before kill " << kill;
    ASSERT_TRUE(host.kill()) << "kill " << kill;
    port = 0;
    ASSERT_TRUE(host.start(state, data.filePath("standin.log"))) << "the stand-in did not start after kill " << kill;
    port = host.wsPort();
  }
  const bool finished = QTest::qWaitFor([&] { return answeredInAll() == all; }, 180000);
  stop = true;
  for (std::thread &t : running) t.join();
  ASSERT_TRUE(finished) << "answered " << answeredInAll() << " of " << all;
  ASSERT_TRUE(host.stop());

  int resent = 0;
  for (const auto &t : texters) {
    EXPECT_EQ(t->refused(), QStringList()) << t->account();
    resent += t->resent();
  }
  EXPECT_GT(resent, 0) << "no kill caught a text unanswered";

  // Each text once in each recipient's queue.
  KillTables tables(QDir(state).filePath("im.sqlite"));
  QHash<QString, QHash<QString, int>> queued;  // recipient -> id -> rows
  for (const QStringList &row : tables.rows("SELECT q.account, CASE WHEN q.body IS NULL THEN q.frame ELSE b.frame END"
                                            " FROM queue q LEFT JOIN bodies b ON b.ref=q.body"))
    ++queued[row[0]][killParsed(row[1].toStdString()).value("id").toString()];
  for (const auto &t : texters) {
    const bool toGroup = t->account() == kKillOwner.cruID || t->account() == kKillGroupTexter.cruID;
    QStringList recipients{kKillAway};
    if (toGroup) {
      recipients = {kKillOwner.cruID};
      for (const char *m : kKillGroupMembers) recipients << m;
      recipients.removeAll(QString::fromStdString(t->account()));
    }
    for (const QString &to : recipients) {
      int missing = 0, doubled = 0;
      for (const QString &id : t->ids()) {
        missing += queued[to].value(id) == 0;
        doubled += queued[to].value(id) > 1;
      }
      EXPECT_EQ(missing, 0) << t->account() << "'s texts to " << to.toStdString();
      EXPECT_EQ(doubled, 0) << t->account() << "'s texts to " << to.toStdString();
    }
  }

  // The ledger's tables against what they charged for: what each member
  // holds, what each pair holds, what each stored within the hour.
  const auto one = [&](const char *sql) {
    QHash<QString, QString> out;
    for (const QStringList &row : tables.rows(sql)) out.insert(row[0], row.mid(1).join(' '));
    return out;
  };
  EXPECT_EQ(one("SELECT member, count, bytes FROM ledgerHeld"),
            one("SELECT payer, SUM(n), SUM(b) FROM ("
                " SELECT payer, COUNT(*) n, SUM(bytes) b FROM queue WHERE payer IS NOT NULL AND body IS NULL GROUP BY payer"
                " UNION ALL SELECT payer, 0, 96 * COUNT(*) FROM queue WHERE payer IS NOT NULL AND body IS NOT NULL GROUP BY payer"
                " UNION ALL SELECT payer, COUNT(*), SUM(bytes) FROM bodies WHERE payer IS NOT NULL GROUP BY payer)"
                " GROUP BY payer"));
  EXPECT_EQ(one("SELECT payer || '>' || recipient, count, bytes FROM ledgerPairs"),
            one("SELECT payer || '>' || account, COUNT(*), SUM(bytes) FROM queue WHERE payer IS NOT NULL"
                " GROUP BY payer, account"));
  EXPECT_EQ(one("SELECT member, SUM(count) FROM ledgerWindow GROUP BY member"),
            one("SELECT who, SUM(n) FROM (SELECT sender who, COUNT(*) n FROM msgs WHERE sender GLOB '[0-9]*'"
                " GROUP BY sender UNION ALL SELECT account, COUNT(*) FROM ops GROUP BY account) GROUP BY who"));
}

}  // namespace
