// A picture tapped in a chat of 10,000 stored messages, 500 of them
// pictures (640 x 480 JPEG files on this device): the browser is presented
// and the tapped page shows its picture within 100 ms. The list walk alone
// (the stored pictures, their headers) is reported beside it.
#include <benchmark/benchmark.h>

#include "BenchKit.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <memory>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <memory>

#include "BuildConfig.h"
#include "ChatSendHelper.h"
#include "ChatViewController.h"
#include "EMChatBaseBubbleView.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImChatStore.h"
#include "ImClient.h"
#include "ImSeedSession.h"
#include "ImageView.h"
#include "LoginManager.h"
#include "MessageReadManager.h"
#include "NavigationController.h"
#include "PhotoViewer.h"
#include "Preferences.h"
#include "Standin.h"
#include "Window.h"

namespace {

// With one picture in every 20 messages, 10,000 give 500 pictures and 400 give 20.
const int kPictureTapMessages = benchSize(10000, 400);
constexpr int kPictureTapEvery = 20;  // 500 pictures
const QString kPictureTapPeer = QStringLiteral("1002417");

// The folder is declared first and so removed last, after the client and the host that use files
// under it are gone. One instance serves all the benchmarks, because filling the store is slow.
struct PictureTapWorld {
  QTemporaryDir dir;
  std::unique_ptr<Standin> host;
  std::unique_ptr<ImClient> client;
  QStringList pictureIds;

  PictureTapWorld() {
    // Set before dataDirectory() is read below, so the store's path falls inside the temporary
    // folder.
    Preferences::setDataDirectory(dir.filePath("prefs"));
    host = std::make_unique<Standin>(dir.filePath("standin"));
    host->start();
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(host->httpPort()));
    // The two parts of the path repeat the client's name and the member id used for the sign-in
    // below. Change one and the other must follow, or the filled store is not the one the chat
    // reads.
    const QString storeDir = QDir(Preferences::dataDirectory()).filePath(QStringLiteral("bench/100231"));
    QDir().mkpath(storeDir);
    {
      // Filled in a block of its own, so this handle is let go before the client is created and
      // signs in.
      auto store = ImChatStore::open(storeDir);
      fill(*store);
    }
    client = std::make_unique<ImClient>(QStringLiteral("bench"));
    client->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(host->wsPort())));
    client->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    const QString token = imseed::apiToken(host->httpPort(), imseed::kZhang);
    client->chatService().setSessionToken(token);
    Preferences::standard().setString(QStringLiteral("token"), token);
    Preferences::standard().setObject(QStringLiteral("userInfo"), QVariantMap{{"cruID", "100231"}});
    bool in = false;
    client->chatService().signIn(QStringLiteral("100231"), QString::fromUtf8(BuildConfig::kImPassword),
                                 [&](const QVariantMap &, const ImError &) { in = true; });
    benchAwait([&] { return in; }, 20000, "the sign-in's answer");
    // Has to be in place before a chat screen is made, which is why the benchmarks get the world
    // first and the screen second.
    ChatSendHelper::setChatService(&client->chatService());
  }

  void fill(ImChatStore &store) {
    // A photo-like picture, written once per message as a camera roll would hold it.
    QImage photo(640, 480, QImage::Format_RGB32);
    QPainter p(&photo);
    for (int y = 0; y < 480; y += 16)
      for (int x = 0; x < 640; x += 16) p.fillRect(x, y, 16, 16, QColor((x * 7) % 256, (y * 5) % 256, (x + y) % 256));
    // The painter must finish before the image is saved.
    p.end();
    QByteArray jpeg;
    {
      const QString first = dir.filePath("pic-template.jpg");
      photo.save(first, "JPG", 85);
      QFile f(first);
      f.open(QIODevice::ReadOnly);
      // The picture is encoded once and the same bytes are written to a separate file for each
      // picture message, so every page has its own path to open at little setup cost.
      jpeg = f.readAll();
    }
    const QString pics = dir.filePath("pics");
    QDir().mkpath(pics);
    const qint64 base = 1600000000000;
    ImMessageList batch;
    for (int i = 0; i < kPictureTapMessages; ++i) {
      ImMessageBody body;
      // Picks i = 19, 39 and so on up to 9,999. The very last message is therefore a picture,
      // which gives the newest page one to tap.
      if (i % kPictureTapEvery == kPictureTapEvery - 1) {
        const QString path = QDir(pics).filePath(QStringLiteral("%1.jpg").arg(i));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(jpeg);
        body.bodyKind = ImBodyType::Image;
        body.localFile = path;
        body.size = QSizeF(640, 480);
        // Marked as already downloaded, in line with the local file just written.
        body.downloadState = ImAttachmentState::Done;
      } else {
        body = ImMessageBody::createWith(ImTextContent::create(QStringLiteral("第%1条，明天见").arg(i)));
      }
      ImMessagePtr m = ImMessage::create(kPictureTapPeer, {body});
      // Times rise by 45 seconds a message, so the stored order is unambiguous; 10,000 messages
      // span a little over five days.
      m->setTimeMs(base + qint64(i) * 45000);
      m->setSendPhase(ImSendState::Delivered);
      if (body.bodyKind == ImBodyType::Image) pictureIds << m->msgId();
      batch << m;
      // Inserted 2,000 at a time: 10,000 messages make five full batches and leave nothing over,
      // while 400 never reach this point and go in through the insert after the loop.
      if (batch.size() == 2000) {
        ImMessageList fresh;
        store.insertAll(batch, &fresh);
        batch.clear();
      }
    }
    ImMessageList fresh;
    if (!batch.isEmpty()) store.insertAll(batch, &fresh);
  }

  // Released before the application object goes, as the screen is.
  static std::unique_ptr<PictureTapWorld> &slot() {
    // Held by pointer rather than as a plain static object, so that main can destroy it at a
    // chosen moment instead of at program exit.
    static std::unique_ptr<PictureTapWorld> world;
    return world;
  }
  static PictureTapWorld &get() {
    if (!slot()) slot() = std::make_unique<PictureTapWorld>();
    return *slot();
  }
};

// The open chat screen; the tapped picture's model is the newest page's last picture.
struct PictureTapScreen {
  ui::Window window;
  ui::NavigationController *nav = nullptr;
  ChatViewController *chat = nullptr;
  MessageModelPtr tapped;
  // One window for the run: the browser presents from the first key window it saw.
  // It goes before the application object does (release()).
  static std::unique_ptr<PictureTapScreen> &slot() {
    static std::unique_ptr<PictureTapScreen> screen;
    return screen;
  }
  static PictureTapScreen &get() {
    // Built at the first call and then shared, so opening the chat is not part of any timing.
    if (!slot()) slot() = std::make_unique<PictureTapScreen>();
    return *slot();
  }
  static void release() { slot().reset(); }
  PictureTapScreen() {
    window.resize(375, 667);
    nav = new ui::NavigationController(new ui::ViewController);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    chat = ChatViewController::initWithChatter(kPictureTapPeer, 0, {});
    nav->pushViewController(chat, false);
    // The rows arrive after the push, so the search below must not start on an empty list.
    benchAwait([&] { return !chat->dataSource().isEmpty(); }, 20000, "the chat's messages");
    // Alternates between the chat's own queue and the main thread's events, so that work handed
    // from one to the other is done before the rows are read.
    for (int i = 0; i < 3; ++i) {
      chat->waitForMessageQueue();
      QCoreApplication::processEvents();
    }
    // There is no break: the last match wins, and that is the newest picture. Rows without a model
    // are passed over, and with no picture at all tapped stays null.
    for (const ChatRow &row : chat->dataSource())
      if (row.model && row.model->type == qint64(ImBodyType::Image)) tapped = row.model;
  }
};

// Asking the manager for its navigation controller reloads the browser, so
// it is asked once.
void closeBrowser(ui::NavigationController *browserNav) {
  // Dismisses only what is presented, so it can be called in either state.
  if (browserNav->presentingViewController()) browserNav->dismissViewController(false);
  // The viewer's own close button would let the next show present again.
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
  // Lets the events of the dismissal run now, outside the timed part, rather than in the next
  // round.
  QCoreApplication::processEvents();
}

// Presented, with the shown page's picture decoded.
bool pictureTapShown(ui::NavigationController *browserNav, PhotoViewer *browser) {
  const QList<ui::ImageView *> views = browser->pageViews();
  const int shown = browser->currentIndex();
  // The page's view may not exist yet while the browser is being built, so index and pointer are
  // checked before its image is read. Callers poll this until it turns true.
  return browserNav->presentingViewController() && shown < views.size() && views[shown] &&
         !views[shown]->image().isNull();
}

// Times the whole path from the tap event to the decoded picture. Closing the browser comes after
// the time is taken and is not counted.
void BM_TapPictureInTenThousand(benchmark::State &state) {
  PictureTapWorld &world = PictureTapWorld::get();
  PictureTapScreen &screen = PictureTapScreen::get();
  if (!screen.tapped) {
    state.SkipWithError("no picture row");
    return;
  }
  MessageReadManager &reader = MessageReadManager::defaultManager();
  ui::NavigationController *browserNav = reader.photoNavigationController();
  int pages = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    // Enters through the chat's event router with the row's model, so the list walk, the browser's
    // setup and its presentation are all included.
    screen.chat->routerEventWithName(QString::fromLatin1(kRouterEventImageBubbleTapEventName),
                                     {{QStringLiteral("message"), QVariant::fromValue(screen.tapped)}});
    // Fetched after the tap, in each round, so the check looks at the browser that tap left in
    // place.
    PhotoViewer *browser = reader.photoBrowser();
    if (!benchSpin([&] { return pictureTapShown(browserNav, browser); }, 20000))
      return state.SkipWithError("the browser did not show the tapped picture");
    state.SetIterationTime(t.nsecsElapsed() / 1e9);
    // Read before closing. It is reported as pictures beside stored, the number written by the
    // fill, so a list that misses some shows up.
    pages = int(reader.photos().size());
    closeBrowser(browserNav);
  }
  state.counters["pictures"] = pages;
  state.counters["stored"] = double(world.pictureIds.size());
}

void BM_PictureListOnly(benchmark::State &state) {
  PictureTapWorld::get();
  PictureTapScreen &screen = PictureTapScreen::get();
  int n = 0;
  for (auto _ : state) {
    // Receives the tapped picture's place in the list; keeping it observable stops the compiler
    // from dropping the work.
    int index = 0;
    n = int(screen.chat->browserItemsForPicture(screen.tapped, &index).size());
    benchmark::DoNotOptimize(index);
  }
  state.counters["items"] = n;
}

// The browser alone, given the list a tap made.
void BM_BrowserOnly(benchmark::State &state) {
  PictureTapWorld::get();
  PictureTapScreen &screen = PictureTapScreen::get();
  MessageReadManager &reader = MessageReadManager::defaultManager();
  ui::NavigationController *browserNav = reader.photoNavigationController();
  int index = 0;
  // Made once before the loop, so the rounds time the browser without the list walk.
  const QVariantList items = screen.chat->browserItemsForPicture(screen.tapped, &index);
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    reader.showBrowserWithImages(items, index);
    if (!benchSpin([&] { return pictureTapShown(browserNav, reader.photoBrowser()); }, 20000))
      return state.SkipWithError("the browser did not show its picture");
    state.SetIterationTime(t.nsecsElapsed() / 1e9);
    closeBrowser(browserNav);
  }
}

// The pager's rebuild for the list, without presenting.
void BM_PagerReloadOnly(benchmark::State &state) {
  PictureTapWorld::get();
  PictureTapScreen &screen = PictureTapScreen::get();
  MessageReadManager &reader = MessageReadManager::defaultManager();
  int index = 0;
  const QVariantList items = screen.chat->browserItemsForPicture(screen.tapped, &index);
  reader.showBrowserWithImagesOnTarget(items, nullptr);
  // Asked for ahead of the loop, so whatever the first request sets up is not charged to a reload.
  reader.photoBrowser()->view();
  for (auto _ : state) {
    reader.photoBrowser()->reloadData();
    // No event loop turns between rounds, so objects marked for later deletion would pile up.
    // Deleting them here also counts that cost as part of the reload.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The store read the walk starts with.
void BM_StoredMessagesOnly(benchmark::State &state) {
  PictureTapWorld::get();
  PictureTapScreen &screen = PictureTapScreen::get();
  int n = 0;
  // Reads messages of every kind; set against the pictures-only read below, it shows what
  // filtering by kind in the store saves.
  for (auto _ : state) n = int(screen.chat->conversation()->fetchStoredMessages().size());
  state.counters["messages"] = n;
}

// The store read the picture list starts with: the pictures alone.
void BM_StoredPicturesOnly(benchmark::State &state) {
  PictureTapWorld::get();
  PictureTapScreen &screen = PictureTapScreen::get();
  int n = 0;
  for (auto _ : state) n = int(screen.chat->conversation()->fetchStoredMessagesOfKind(ImBodyType::Image).size());
  state.counters["messages"] = n;
}

}  // namespace

BENCHMARK(BM_StoredMessagesOnly)->Iterations(benchIterations(10))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoredPicturesOnly)->Iterations(benchIterations(10))->Unit(benchmark::kMillisecond);
// Manual time is needed where a round also closes the browser; the cases without it are timed over
// their whole loop body.
BENCHMARK(BM_TapPictureInTenThousand)->UseManualTime()->Iterations(benchIterations(10))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserOnly)->UseManualTime()->Iterations(benchIterations(10))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagerReloadOnly)->Iterations(benchIterations(10))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureListOnly)->Iterations(benchIterations(10))->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  // Teardown runs from user to used: the screen goes first, since its chat works through the
  // world's client. Deferred deletions are flushed after each step, so that leftover screen
  // objects are gone before the client and the host are.
  return benchMain(argc, argv, {}, [] {
    PictureTapScreen::release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PictureTapWorld::slot().reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  });
}
