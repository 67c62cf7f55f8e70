// The chat screen and the conversation list on ui::TableView, signed in to an
// in-process stand-in: a chat of 10,000 stored messages opens (view load to
// the first page drawn) in under 40 ms, as one of 100,000 does, 100 beside
// them; with all 10,000
// loaded, scrolling a screen and adding an incoming message each fit a
// 16.7 ms frame, and resident memory stays under 80 MB, the chat's own share
// under 20 MB with one model a message; a full reloadData is reported. 1,000 conversations (1,002 with the two chats) refresh
// within 16.7 ms; a
// drag of the window's corner with all 10,000 loaded costs under 33 ms a
// step; the requests one refresh and one scrolled screen send are counted.
#include <benchmark/benchmark.h>

#include "BenchKit.h"
#include "BenchSmoke.h"
#include <malloc.h>
#include <sys/resource.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "BuildConfig.h"
#include "ChatListViewController.h"
#include "ChatSendHelper.h"
#include "ChatViewController.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImChatStore.h"
#include "ImClient.h"
#include "ImSeedSession.h"
#include "MallocArenas.h"
#include "MessageModelManager.h"
#include "NavigationController.h"
#include "Preferences.h"
#include "Standin.h"
#include "Window.h"

namespace {

constexpr int kScreenW = 375;
constexpr int kScreenH = 667;

// Resident now (the peak includes filling the store before the run).
double chatBenchResidentMegabytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> parts = statm.readAll().split(' ');
  return parts.size() > 1 ? parts[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

double chatBenchPeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}


// One stand-in, one signed-in member whose store holds the conversations
// the cases ask for, made once for the whole run.
struct ChatBenchWorld {
  QTemporaryDir dir;
  std::unique_ptr<Standin> host;
  std::unique_ptr<ImClient> client;
  std::atomic<int> httpRequests{0};

  ChatBenchWorld() {
    Preferences::setDataDirectory(dir.filePath("prefs"));
    host = std::make_unique<Standin>(dir.filePath("standin"));
    host->start();
    host->http().set_logger([this](const httplib::Request &, const httplib::Response &) { ++httpRequests; });
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(host->httpPort()));
    // The member's store, filled before sign-in opens it.
    const QString storeDir = QDir(Preferences::dataDirectory()).filePath(QStringLiteral("bench/100231"));
    QDir().mkpath(storeDir);
    {
      auto store = ImChatStore::open(storeDir);
      fill(*store, QStringLiteral("1002417"), 10000);
      fill(*store, QStringLiteral("1002418"), 100);
      fill(*store, QStringLiteral("1002419"), benchSize(100000, 100));
      for (int c = 0; c < 1000; ++c) fill(*store, QStringLiteral("3%1").arg(c, 5, 10, QLatin1Char('0')), 1, c);
    }
    client = std::make_unique<ImClient>(QStringLiteral("bench"));
    client->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(host->wsPort())));
    client->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    const QString token = imseed::apiToken(host->httpPort(), imseed::kZhang);
    client->chatService().setSessionToken(token);
    Preferences::standard().setString(QStringLiteral("token"), token);
    Preferences::standard().setObject(QStringLiteral("userInfo"), QVariantMap{{"cruID", "100231"}, {"SUID", "520231"}});
    bool in = false;
    client->chatService().signIn(QStringLiteral("100231"), QString::fromUtf8(BuildConfig::kImPassword),
                                 [&](const QVariantMap &, const ImError &) { in = true; });
    benchAwait([&] { return in; }, 20000, "the sign-in's answer");
    ChatSendHelper::setChatService(&client->chatService());
  }

  static void fill(ImChatStore &store, const QString &peer, int n, int offset = 0) {
    const qint64 base = 1600000000000 + qint64(offset) * 1000;
    for (int done = 0; done < n;) {
      ImMessageList batch;
      for (int i = 0; i < 2000 && done < n; ++i, ++done) {
        ImMessagePtr m = ImMessage::create(peer, {ImMessageBody::createWith(ImTextContent::create(
                                                     done % 3 ? QStringLiteral("明天上午十点在公司门口见 %1").arg(done)
                                                              : QStringLiteral("好")))});
        m->setTimeMs(base + qint64(done) * 45000);
        m->setSendPhase(ImSendState::Delivered);
        batch << m;
      }
      ImMessageList fresh;
      store.insertAll(batch, &fresh);
    }
  }

  static ChatBenchWorld &get() {
    static ChatBenchWorld world;
    return world;
  }
};

struct ChatBenchScreen {
  ui::Window window;
  ui::NavigationController *nav = nullptr;
  ChatBenchScreen() {
    window.resize(kScreenW, kScreenH);
    nav = new ui::NavigationController(new ui::ViewController);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
  }
};

void chatBenchSettle(ChatViewController *chat) {
  for (int i = 0; i < 3; ++i) {
    chat->waitForMessageQueue();
    QCoreApplication::processEvents();
  }
}

void BM_OpenChat(benchmark::State &state) {
  ChatBenchWorld &world = ChatBenchWorld::get();
  const QString peer = state.range(0) == 100000  ? QStringLiteral("1002419")
                       : state.range(0) == 10000 ? QStringLiteral("1002417")
                                                 : QStringLiteral("1002418");
  ChatBenchScreen screen;
  std::vector<double> ms;
  for (auto _ : state) {
    auto *chat = ChatViewController::initWithChatter(peer, 0, {});
    QElapsedTimer t;
    t.start();
    screen.nav->pushViewController(chat, false);
    if (!benchSpin([&] { return !chat->dataSource().isEmpty(); }, 20000))
      return state.SkipWithError("the chat showed no message");
    chat->tableView()->viewport()->repaint();
    state.SetIterationTime(t.nsecsElapsed() / 1e9);
    ms.push_back(t.nsecsElapsed() / 1e6);
    screen.nav->popToRootViewController(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["resident_MB"] = chatBenchResidentMegabytes();
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["min_ms"] = ms.front();
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
  }
  (void)world;
}

// All 10,000 loaded in one screen.
struct LoadedChat {
  ChatBenchScreen screen;
  ChatViewController *chat = nullptr;
  double beforeOpen = 0, afterOpen = 0, afterLoad = 0;
  qint64 models = 0;
  LoadedChat() {
    malloc_trim(0);
    beforeOpen = chatBenchResidentMegabytes();
    chat = ChatViewController::initWithChatter(QStringLiteral("1002417"), 0, {});
    screen.nav->pushViewController(chat, false);
    chatBenchSettle(chat);
    malloc_trim(0);
    afterOpen = chatBenchResidentMegabytes();
    const qint64 modelsBefore = MessageModelManager::modelsMade();
    chat->loadMessagesBefore(nullptr, 10000, false);
    benchAwait([&] { return chat->messages().size() == 10000; }, 20000, "the chat's 10,000 messages");
    chatBenchSettle(chat);
    chat->tableView()->viewport()->repaint();
    // Untrimmed: what the allocator keeps counts too.
    afterLoad = chatBenchResidentMegabytes();
    models = MessageModelManager::modelsMade() - modelsBefore;
  }
};

// With all 10,000 loaded, the member drags the window's corner from
// 320 x 480 to 690 x 950 and back; every step must fit two frames (33 ms).
void BM_ChatResizeDrag(benchmark::State &state) {
  ChatBenchWorld::get();
  LoadedChat loaded;
  if (loaded.chat->messages().size() != 10000) {
    state.SkipWithError("the chat did not load its 10,000 messages");
    return;
  }
  benchResizeDrag(state, &loaded.screen.window, QSize(320, 480), QSize(690, 950), benchSize(10, 2));
  state.counters["messages"] = double(loaded.chat->messages().size());
}

void BM_ScrollLoadedChat(benchmark::State &state) {
  ChatBenchWorld &world = ChatBenchWorld::get();
  LoadedChat loaded;
  ui::TableView *table = loaded.chat->tableView();
  // The first screen's lookups answered, the ids of the chat are known.
  benchSettle(500);
  const int beforeScroll = world.httpRequests;
  benchScroll(state, table, {.frame = benchPaint(table)});
  benchSettle(500);
  state.counters["http_per_scrolled_screen"] =
      double(world.httpRequests - beforeScroll) / std::max<double>(1, double(state.iterations()));
  state.counters["rows"] = double(loaded.chat->dataSource().size());
  state.counters["resident_MB"] = chatBenchResidentMegabytes();
  state.counters["peak_MB"] = chatBenchPeakMegabytes();
  // What is live, without the memory the allocator keeps for reuse.
  malloc_trim(0);
  state.counters["resident_trimmed_MB"] = chatBenchResidentMegabytes();
  // The screen's own share: the process also holds the stand-in hosts, Qt
  // and the CJK fonts the window loaded before the chat opened.
  state.counters["before_open_MB"] = loaded.beforeOpen;
  // The chat's own share as the member's process holds it (goal < 20 MB).
  state.counters["chat_share_MB"] = loaded.afterLoad - loaded.beforeOpen;
  state.counters["loaded_MB"] = loaded.afterLoad;
  state.counters["models_made"] = double(loaded.models);
  state.counters["chat_loaded_MB"] = state.counters["resident_trimmed_MB"] - loaded.beforeOpen;
}

void BM_IncomingIntoLoadedChat(benchmark::State &state) {
  ChatBenchWorld &world = ChatBenchWorld::get();
  LoadedChat loaded;
  qint64 time = 1600000000000 + qint64(10000) * 45000;
  for (auto _ : state) {
    ImMessagePtr m = ImMessage::create(QStringLiteral("1002417"), {ImMessageBody::createWith(ImTextContent::create("新消息"))});
    m->setTimeMs(time += 1000);
    world.client->chatService().insertLocalMessage(m);
    const int before = int(loaded.chat->dataSource().size());
    QElapsedTimer t;
    t.start();
    loaded.chat->addMessage(m);
    if (!benchSpin([&] { return loaded.chat->dataSource().size() > before; }, 20000))
      return state.SkipWithError("the new message made no row");
    loaded.chat->tableView()->viewport()->repaint();
    state.SetIterationTime(t.nsecsElapsed() / 1e9);
  }
  state.counters["peak_MB"] = chatBenchPeakMegabytes();
}

void BM_FullReloadLoadedChat(benchmark::State &state) {
  ChatBenchWorld::get();
  LoadedChat loaded;
  for (auto _ : state) {
    loaded.chat->reloadData();
    loaded.chat->tableView()->viewport()->repaint();
  }
  state.counters["rows"] = double(loaded.chat->dataSource().size());
}

void BM_ListRefresh(benchmark::State &state) {
  ChatBenchWorld &world = ChatBenchWorld::get();
  ChatBenchScreen screen;
  auto *list = new ChatListViewController;
  screen.nav->setViewControllers({list});
  list->loadViewIfNeeded();
  QCoreApplication::processEvents();
  std::vector<double> ms;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    list->refreshDataSource();
    list->tableView()->viewport()->repaint();
    ms.push_back(t.nsecsElapsed() / 1e6);
  }
  state.counters["rows"] = double(list->dataSource().size());
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["refresh_ms_min"] = ms.front();
    state.counters["refresh_ms_med"] = ms[ms.size() / 2];
    state.counters["refresh_ms_max"] = ms.back();
  }
  // What one refresh and one scrolled screen send, replies let in.
  benchSettle(500);
  const int beforeRefresh = world.httpRequests;
  list->refreshDataSource();
  list->tableView()->viewport()->repaint();
  benchSettle(1000);
  state.counters["http_per_refresh"] = world.httpRequests - beforeRefresh;
  const int beforeScroll = world.httpRequests;
  list->tableView()->setContentOffset(QPoint(0, list->tableView()->viewport()->height()));
  list->tableView()->viewport()->repaint();
  benchSettle(1000);
  state.counters["http_per_scrolled_screen"] = world.httpRequests - beforeScroll;
}

// Where the memory of a loaded chat goes: the stored messages, then their rows.
void BM_MemoryOfTenThousand(benchmark::State &state) {
  ChatBenchWorld &world = ChatBenchWorld::get();
  ImConversationPtr c = world.client->chatService().openConversation(QStringLiteral("1002417"), ImChatType::Chat);
  for (auto _ : state) {
    malloc_trim(0);
    const double base = chatBenchResidentMegabytes();
    ImMessageList page = c->fetchStoredPage(nullptr, 10000);
    malloc_trim(0);
    const double messages = chatBenchResidentMegabytes();
    auto *chat = ChatViewController::initWithChatter(QStringLiteral("1002418"), 0, {});
    QList<ChatRow> rows = chat->formatMessages(page);
    malloc_trim(0);
    state.counters["messages_MB"] = messages - base;
    state.counters["before_MB"] = base;
    const double afterRows = chatBenchResidentMegabytes();
    state.counters["rows_MB"] = afterRows - messages;
    double total = 0;
    for (const ChatRow &r : rows)
      if (!r.isTime()) total += EMChatViewCell::tableViewHeightForRowAtIndexPath(nullptr, {}, r.model);
    benchmark::DoNotOptimize(total);
    malloc_trim(0);
    state.counters["heights_MB"] = chatBenchResidentMegabytes() - afterRows;
    delete chat;
  }
}

}  // namespace

BENCHMARK(BM_MemoryOfTenThousand)->Iterations(benchIterations(1))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatResizeDrag)->UseManualTime()->Iterations(benchIterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenChat)->Arg(100)->Arg(10000)->Arg(benchSize(100000, 100))->UseManualTime()->Iterations(benchIterations(20))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollLoadedChat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncomingIntoLoadedChat)->UseManualTime()->Iterations(benchIterations(50))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullReloadLoadedChat)->Iterations(benchIterations(5))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListRefresh)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return benchMain(argc, argv, BenchStart{.appAllocator = true}); }
