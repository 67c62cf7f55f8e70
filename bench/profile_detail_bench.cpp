// The member detail page with 5,000 friends against 100: the friend test
// (it runs on the main thread at every header reload) under 0.2 ms a call,
// and a whole reload of the page's table, friend test inside, within a
// 16.7 ms frame. The friend is looked for where the list ends (worst case).
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "BenchKit.h"
#include "BuildConfig.h"
#include "ChatSendHelper.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "ImSeedSession.h"
#include "NavigationController.h"
#include "PersonShowDetailViewController.h"
#include "Preferences.h"
#include "Standin.h"
#include "TableView.h"
#include "Window.h"

namespace {

// One stand-in and one member signed in per friend count.
struct ProfileBenchWorld {
  QTemporaryDir dir;
  std::unique_ptr<Standin> host;
  std::unique_ptr<ImClient> client;
  QString lastFriend;

  explicit ProfileBenchWorld(int friends) {
    Preferences::setDataDirectory(dir.filePath("prefs"));
    host = std::make_unique<Standin>(dir.filePath("standin"));
    host->start();
    // Made-up friends, and last a seed member whose record the host has (the
    // page's rows come from it).
    QStringList ids;
    for (int i = 0; i < friends - 1; ++i) ids << QString::number(2000000 + i);
    lastFriend = QString::fromLatin1(imseed::kLi.cruID);
    ids << lastFriend;
    host->hub().hubStore().replaceContacts({{QStringLiteral("100231"), ids}});
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(host->httpPort()));
    client = std::make_unique<ImClient>(QStringLiteral("profilebench%1").arg(friends));
    client->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(host->wsPort())));
    client->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    const QString token = imseed::apiToken(host->httpPort(), imseed::kZhang);
    client->chatService().setSessionToken(token);
    Preferences::standard().setString(QStringLiteral("token"), token);
    Preferences::standard().setObject(QStringLiteral("userInfo"), QVariantMap{{"cruID", "100231"}});
    bool in = false;
    client->chatService().signIn(QStringLiteral("100231"), QString::fromUtf8(BuildConfig::kImPassword),
                                 [&](const QVariantMap &, const ImError &) { in = true; });
    benchAwait([&] { return in; }, 10000, "the sign-in's answer");
    benchAwait([&] { return client->chatService().contactList().size() == friends; }, 10000, "every friend listed");
    ChatSendHelper::setChatService(&client->chatService());
  }

  // Stopped in main, before the application object goes.
  static std::map<int, std::unique_ptr<ProfileBenchWorld>> &worlds() {
    static std::map<int, std::unique_ptr<ProfileBenchWorld>> all;
    return all;
  }
  static ProfileBenchWorld &get(int friends) {
    auto &w = worlds()[friends];
    if (!w) w = std::make_unique<ProfileBenchWorld>(friends);
    ChatSendHelper::setChatService(&w->client->chatService());
    return *w;
  }
};

void BM_FriendTest(benchmark::State &state) {
  ProfileBenchWorld &world = ProfileBenchWorld::get(int(state.range(0)));
  std::unique_ptr<PersonShowDetailViewController> page(
      PersonShowDetailViewController::initWithUserCRUID(world.lastFriend));
  bool friendOfViewer = false;
  for (auto _ : state) {
    friendOfViewer = page->isMyFriend();
    benchmark::DoNotOptimize(friendOfViewer);
  }
  if (!friendOfViewer) state.SkipWithError("the friend was not found");
  state.counters["contacts"] = double(world.client->chatService().contactList().size());
}

void BM_HeaderReload(benchmark::State &state) {
  ProfileBenchWorld &world = ProfileBenchWorld::get(int(state.range(0)));
  ui::Window window;
  window.resize(375, 667);
  auto *page = PersonShowDetailViewController::initWithUserCRUID(world.lastFriend);
  window.setRootViewController(new ui::NavigationController(page));
  window.makeKeyAndVisible();
  if (!benchSpin([&] { return page->detailMutArr().size() > 1; }, 5000))
    return state.SkipWithError("the page's details did not come");
  for (auto _ : state) {
    page->personalTable()->reloadData();
    QCoreApplication::sendPostedEvents();
  }
}

const int kFew = 100;
const int kMany = benchSize(5000, 200);

}  // namespace

BENCHMARK(BM_FriendTest)->Arg(kFew)->Arg(kMany)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeaderReload)->Arg(kFew)->Arg(kMany)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  return benchMain(argc, argv, {}, [] {
    ChatSendHelper::setChatService(nullptr);
    ProfileBenchWorld::worlds().clear();
  });
}
