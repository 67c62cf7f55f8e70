// Fifteen album pictures of 4000 x 3000 confirmed in the chat screen, signed
// in to an in-process stand-in: all 15 rows are shown within 1 s, and the
// main thread's longest stall (the widest gap between ticks of a 1 ms timer,
// the confirm itself included) stays under 50 ms. Also told: the time until
// all 15 are sent and the longest stall until then (the in-process messaging
// host shares the main thread, so its own work counts there too).
#include <benchmark/benchmark.h>

#include "BenchKit.h"
#include "BenchLoopGaps.h"
#include "BenchSmoke.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "BuildConfig.h"
#include "ChatSendHelper.h"
#include "ChatViewController.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImSeedSession.h"
#include "NavigationController.h"
#include "Preferences.h"
#include "SecureStore.h"
#include "Standin.h"
#include "Window.h"

namespace {

struct SendPicturesBenchWorld {
  QTemporaryDir dir;
  std::unique_ptr<Standin> host;
  std::unique_ptr<ImClient> client;

  SendPicturesBenchWorld() {
    Preferences::setDataDirectory(dir.filePath("prefs"));
    host = std::make_unique<Standin>(dir.filePath("standin"));
    host->start();
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(host->httpPort()));
    client = std::make_unique<ImClient>(QStringLiteral("bench"));
    client->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(host->wsPort())));
    client->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    const QString token = imseed::apiToken(host->httpPort(), imseed::kZhang);
    client->chatService().setSessionToken(token);
    Preferences::standard().setString(QStringLiteral("token"), token);
    Preferences::standard().setObject(QStringLiteral("userInfo"), QVariantMap{{"cruID", imseed::kZhang.cruID}});
    bool in = false;
    client->chatService().signIn(imseed::kZhang.cruID, QString::fromUtf8(BuildConfig::kImPassword),
                                 [&](const QVariantMap &, const ImError &) { in = true; });
    benchAwait([&] { return in; }, 30000, "the sign-in's answer");
    ChatSendHelper::setChatService(&client->chatService());
    // A signed-in app has read its secure store long before a chat sends
    // pictures (every request's identity headers read it); left cold, the
    // first row's avatar lookup would wait for the keyring inside the timing.
    SecureStore::secret(QStringLiteral("pw"));
  }
  static SendPicturesBenchWorld &get() {
    static SendPicturesBenchWorld world;
    return world;
  }
};

int sendPicturesBenchRows(ChatViewController *chat) {
  int n = 0;
  for (const ChatRow &r : chat->dataSource())
    if (!r.isTime()) ++n;
  return n;
}

void BM_SendFifteenAlbumPictures(benchmark::State &state) {
  SendPicturesBenchWorld &world = SendPicturesBenchWorld::get();
  QVariantList pictures;
  for (int i = 0; i < 15; ++i) {
    QImage img(benchSize(4000, 400), benchSize(3000, 300), QImage::Format_RGB32);
    img.fill(QColor::fromHsv(i * 20, 200, 200));
    pictures << img;
  }
  ui::Window window;
  window.resize(375, 667);
  auto *nav = new ui::NavigationController(new ui::ViewController);
  window.setRootViewController(nav);
  window.makeKeyAndVisible();
  double worstStallMs = 0, worstRowsMs = 0, worstSentMs = 0, worstSendingStallMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    world.client->chatService().removeConversation(imseed::kLi.cruID, true);
    auto *chat = ChatViewController::initWithChatter(imseed::kLi.cruID, 0, {});
    nav->pushViewController(chat, false);
    chat->waitForMessageQueue();
    QCoreApplication::processEvents();
    state.ResumeTiming();

    QElapsedTimer total;
    BenchLoopGaps gaps(1, Qt::CoarseTimer);
    total.start();
    gaps.start();
    chat->yesButtonPressedWithImages(pictures);
    gaps.mark();
    if (!benchSpin([&] { return sendPicturesBenchRows(chat) == 15; }, 30000))
      return state.SkipWithError("the pictures' rows did not show");
    chat->tableView()->viewport()->repaint();
    const double rowsMs = total.nsecsElapsed() / 1e6;
    worstStallMs = std::max(worstStallMs, gaps.longestMs());
    worstRowsMs = std::max(worstRowsMs, rowsMs);

    state.PauseTiming();
    // Let the uploads end before the next round.
    benchAwait([&] {
      for (const ImMessagePtr &m : chat->messages())
        if (m->sendPhase() == ImSendState::Sending || m->sendPhase() == ImSendState::Pending) return false;
      return true;
    }, 30000, "every picture sent");
    gaps.stop();
    worstSentMs = std::max(worstSentMs, total.nsecsElapsed() / 1e6);
    worstSendingStallMs = std::max(worstSendingStallMs, gaps.longestMs());
    nav->popToRootViewController(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.counters["rows_shown_ms_worst"] = worstRowsMs;
  state.counters["main_stall_ms_worst"] = worstStallMs;
  state.counters["all_sent_ms_worst"] = worstSentMs;
  state.counters["stall_until_sent_ms_worst"] = worstSendingStallMs;
}

}  // namespace

BENCHMARK(BM_SendFifteenAlbumPictures)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));

int main(int argc, char **argv) { return benchMain(argc, argv); }
