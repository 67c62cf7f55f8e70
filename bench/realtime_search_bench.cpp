// Conversation search while typing: over 5,000 conversations the matches
// are shown within 50 ms of a keystroke and the main thread never stalls
// longer than one frame (16.7 ms). 50 conversations run beside it.
// Iteration time = keystroke to results on the main thread; stall_max_ms =
// the longest main-thread piece (the snapshot on the keystroke, or the
// delivery of the matches).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <algorithm>
#include <memory>

#include "BenchKit.h"
#include "ImConversation.h"
#include "ImConversationSearch.h"
#include "RealtimeSearchUtil.h"
#include "RobotManager.h"
#include "UserProfileManager.h"

namespace {

struct SearchBenchList {
  QList<ImConversationPtr> conversations;
  QHash<QString, QString> nicknames;  // what the name lookups answer on the main thread
};

SearchBenchList makeSearchBenchList(int count) {
  static const QStringList kSurnames = {QStringLiteral("张"), QStringLiteral("王"), QStringLiteral("李"),
                                        QStringLiteral("赵"), QStringLiteral("陈")};
  SearchBenchList list;
  for (int i = 0; i < count; ++i) {
    const QString peer = QString::number(100000 + i);
    list.conversations.append(std::make_shared<ImConversation>(peer, ImChatType(0), std::weak_ptr<ImChatStore>()));
    list.nicknames.insert(peer, QStringLiteral("%1会员 Member%2").arg(kSurnames.at(i % kSurnames.size())).arg(i));
  }
  return list;
}

// range(1) 1: the names come from the list's own operation (robot cache and
// member profiles), as the messages tab reads them on each keystroke.
void BM_SearchKeystroke(benchmark::State &state) {
  const SearchBenchList list = makeSearchBenchList(int(state.range(0)));
  const bool showName = state.range(1) == 1;
  if (showName) {
    ImRobot robot;
    robot.account = QStringLiteral("robot_bench");
    robot.nickname = QStringLiteral("助手");
    RobotManager::sharedInstance().addRobotsToMemory(ImRobotList{robot});
    for (auto it = list.nicknames.constBegin(); it != list.nicknames.constEnd(); ++it)
      UserProfileManager::sharedInstance().cacheProfile({QString(), it.key(), it.value(), QString()});
  }
  RealtimeSearchUtil *util = RealtimeSearchUtil::currentUtil();
  const QStringList keystrokes = {QStringLiteral("m"), QStringLiteral("me"), QStringLiteral("MEMBER1"),
                                  QStringLiteral("张"), QStringLiteral("张会"), QStringLiteral("")};
  double stallMax = 0, latencyMax = 0;
  int n = 0;
  for (auto _ : state) {
    const QString text = keystrokes.at(n++ % keystrokes.size());
    bool delivered = false;
    double deliverMs = 0;
    QElapsedTimer keystroke;
    keystroke.start();
    util->realtimeSearchWithSource<ImConversationPtr>(
        &list.conversations, text,
        [&list, showName](const ImConversationPtr &c) -> std::optional<QString> {
          if (showName) return ImConversationSearch::showName(*c);
          return list.nicknames.value(c->peer());
        },
        [&](const std::optional<QList<ImConversationPtr>> &results) {
          QElapsedTimer deliver;
          deliver.start();
          benchmark::DoNotOptimize(results->size());
          delivered = true;
          deliverMs = deliver.nsecsElapsed() / 1e6;
        });
    const double callMs = keystroke.nsecsElapsed() / 1e6;
    while (!delivered) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double latency = keystroke.nsecsElapsed() / 1e9;
    state.SetIterationTime(latency);
    stallMax = std::max({stallMax, callMs, deliverMs});
    latencyMax = std::max(latencyMax, latency * 1000);
  }
  util->waitForQueuedSearches();
  QCoreApplication::processEvents();
  state.counters["stall_max_ms"] = stallMax;
  state.counters["latency_max_ms"] = latencyMax;
}

}  // namespace

BENCHMARK(BM_SearchKeystroke)
    ->Args({50, 0})
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return benchMain(argc, argv, BenchStart{.widgets = false}); }
