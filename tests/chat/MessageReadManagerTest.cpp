// The voice play state: which voice bubble plays, and the played mark.
#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <memory>

#include "AlertController.h"
#include "ImMessage.h"
#include "ImageView.h"
#include "LoginManager.h"
#include "MessageModel.h"
#include "MessageReadManager.h"
#include "NavigationController.h"
#include "Screen.h"
#include "Screenshots.h"
#include "ViewController.h"
#include "Window.h"

namespace {

// The default extras hold one unrelated key on purpose: a first play adds its mark to extras that
// exist but leaves empty ones alone. Pass an empty map to get the second behaviour.
MessageModelPtr readManagerVoiceModel(QVariantMap extras = {{"em_robot_message", false}}) {
  auto model = std::make_shared<MessageModel>();
  model->type = qint64(ImBodyType::Voice);
  model->message = ImMessage::create("peer", {ImMessageBody::createWith(ImVoiceContent{})});
  model->message->setCustomFields(extras);
  return model;
}

// Records the last pair a callback was given and how often it ran. The callback captures this
// object's address, so the object has to outlive every call made through it.
struct ReadManagerUpdate {
  MessageModelPtr prev, current;
  int calls = 0;
  MessageReadManager::AudioUpdate callback() {
    return [this](MessageModelPtr p, MessageModelPtr c) {
      prev = p;
      current = c;
      ++calls;
    };
  }
};

TEST(MessageReadManagerTest, TapsSwitchAndStopTheVoiceBeingPlayed) {
  MessageReadManager &m = MessageReadManager::defaultManager();
  // The manager is one object for the whole process, so a voice left playing by an earlier test is
  // stopped first. Otherwise the first tap below would count as a switch.
  m.stopMessageAudioModel();
  auto first = readManagerVoiceModel();
  auto second = readManagerVoiceModel();
  ReadManagerUpdate update;

  // True means that the caller should start playing this voice; false, as further down, means
  // there is nothing to start.
  EXPECT_TRUE(m.prepareMessageAudioModel(first, update.callback()));
  EXPECT_TRUE(first->isPlaying);
  EXPECT_EQ(update.current, first);

  // One call does the whole switch: the old voice loses its playing flag, the new one gains it,
  // and the callback gets both so that both rows can be redrawn.
  EXPECT_TRUE(m.prepareMessageAudioModel(second, update.callback()));
  EXPECT_FALSE(first->isPlaying);
  EXPECT_TRUE(second->isPlaying);
  EXPECT_EQ(update.prev, first);
  EXPECT_EQ(update.current, second);

  // Tapping the voice that is already playing stops it. The callback then gets it as the previous
  // model, with no current one.
  EXPECT_FALSE(m.prepareMessageAudioModel(second, update.callback()));
  EXPECT_FALSE(second->isPlaying);
  EXPECT_EQ(update.prev, second);
  EXPECT_EQ(update.current, nullptr);
  EXPECT_EQ(m.audioMessageModel(), nullptr);

  auto text = std::make_shared<MessageModel>();
  text->type = qint64(ImBodyType::Text);
  // The count is taken before the call, so the check below shows that a model which is not a voice
  // is turned away without the callback running.
  const int calls = update.calls;
  EXPECT_FALSE(m.prepareMessageAudioModel(text, update.callback()));
  EXPECT_EQ(update.calls, calls);
}

TEST(MessageReadManagerTest, StopReturnsOnlyAPlayingVoice) {
  MessageReadManager &m = MessageReadManager::defaultManager();
  m.stopMessageAudioModel();
  // The stop just above left nothing playing, so a second one has no voice to return.
  EXPECT_EQ(m.stopMessageAudioModel(), nullptr);
  auto voice = readManagerVoiceModel();
  // A null callback is accepted; the play state changes all the same.
  ASSERT_TRUE(m.prepareMessageAudioModel(voice, nullptr));
  EXPECT_EQ(m.stopMessageAudioModel(), voice);
  EXPECT_FALSE(voice->isPlaying);
  EXPECT_EQ(m.stopMessageAudioModel(), nullptr);
}

TEST(MessageReadManagerTest, FirstPlayMarksTheExtrasOnce) {
  MessageReadManager &m = MessageReadManager::defaultManager();
  m.stopMessageAudioModel();
  auto voice = readManagerVoiceModel({{"isYHJF", "1"}});
  ASSERT_TRUE(m.prepareMessageAudioModel(voice, nullptr));
  EXPECT_TRUE(voice->isPlayed);
  EXPECT_EQ(voice->message->customFields().value("isPlayed"), QVariant(true));
  // The mark is added to the extras already there, so the burn mark has to survive the first play.
  EXPECT_EQ(voice->message->customFields().value("isYHJF"), QVariant("1"));
  m.stopMessageAudioModel();

  // Played before: the extras stay as they are.
  voice->message->setCustomFields({{"isYHJF", "1"}});
  // The mark was just removed from the extras, but the model's own isPlayed is still true. That
  // flag decides, so a second play writes nothing back.
  ASSERT_TRUE(m.prepareMessageAudioModel(voice, nullptr));
  EXPECT_FALSE(voice->message->customFields().contains("isPlayed"));
  m.stopMessageAudioModel();

  // A message without extras gets none.
  auto bare = readManagerVoiceModel({});
  ASSERT_TRUE(m.prepareMessageAudioModel(bare, nullptr));
  EXPECT_TRUE(bare->message->customFields().isEmpty());
  m.stopMessageAudioModel();
}


// A single colour makes a picture easy to recognise when it is compared later, whichever pixel is
// looked at.
QImage readManagerPicture(QColor color, QSize size = QSize(375, 560)) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// The manager keeps the key window of its first show for the whole process,
// so every browser test shares one window.
ui::Window *readManagerWindow() {
  // A function-local static runs the lambda once, on the first call, and later calls return the
  // same pointer. A window made for each test would not be the one the manager holds on to.
  static ui::Window *window = [] {
    auto *w = new ui::Window;
    auto *root = new ui::ViewController;
    root->view()->setStyleSheet(QStringLiteral("background:white;"));
    w->setRootViewController(root);
    w->resize(ui::Screen::size().toSize());
    w->makeKeyAndVisible();
    return w;
  }();
  return window;
}

// The tests share one manager, one window and one login flag, so each test must leave nothing
// presented and the flag raised. SetUp and TearDown both raise the flag, because a show presents
// nothing while it is down.
class PhotoBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Screen::reset();
    window = readManagerWindow();
    root = window->rootViewController();
    LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
  }
  void TearDown() override {
    // The browser closes first, since it may be presented from a target that is itself presented
    // from root. The second step then removes whatever root still presents.
    if (PhotoViewer *b = manager.photoBrowser(); b && b->presentingViewController()) b->doneButtonPressed();
    if (ui::ViewController *p = root->presentedViewController()) p->dismissViewController(false);
    LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
    // Objects given to deleteLater go away only when their event is handled. Sending those events
    // here keeps leftovers from reaching the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static ui::NavigationController *browserNavigation(ui::ViewController *presenter) {
    // The cast gives null both when nothing is presented and when something other than a
    // navigation controller is, so callers need a single null check.
    return qobject_cast<ui::NavigationController *>(presenter->presentedViewController());
  }
  // This looks only at what root presents, so it is false for a browser opened on another target.
  bool browserShown() const {
    ui::NavigationController *nav = browserNavigation(root);
    return nav && nav->topViewController() == manager.photoBrowser() && manager.photoBrowser()->view()->isVisible();
  }
  int shownPage() const {
    // Pages are one screen wide, so whole-number division gives the page. With a width of 375, a
    // scroll value of 750 is page 2, counted from 0.
    return manager.photoBrowser()->scrollView()->horizontalScrollBar()->value() / int(ui::Screen::width());
  }

  MessageReadManager &manager = MessageReadManager::defaultManager();
  ui::Window *window = nullptr;
  ui::ViewController *root = nullptr;
};

TEST_F(PhotoBrowserTest, ItemsOfEachKindBecomeOnePageAndOthersAreSkipped) {
  struct Case {
    const char *name;
    // The expected page count leaves out items that cannot be shown. In the second case the
    // picture and the URL make 2 pages, the number makes none, and only the picture counts as an
    // image page.
    QVariantList items;
    int pages;
    int imagePages;
  } cases[] = {
      {"three address texts",
       {QStringLiteral("http://127.0.0.1:1/a_da.jpg"), QStringLiteral("http://127.0.0.1:1/b_da.jpg"),
        QStringLiteral("http://127.0.0.1:1/c_da.jpg")},
       3,
       0},
      {"an image, a URL and a number", {readManagerPicture(Qt::red), QUrl("http://127.0.0.1:1/d.jpg"), 42}, 2, 1},
      {"nothing showable", {42, QVariantMap{}}, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    manager.showBrowserWithImages(c.items, 0);
    // The browser opens even for the last case, which has no pages at all.
    ASSERT_TRUE(browserShown());
    EXPECT_EQ(manager.numberOfPhotosInPhotoBrowser(manager.photoBrowser()), c.pages);
    EXPECT_EQ(manager.photoBrowser()->pageViews().size(), c.pages);
    int images = 0;
    // hasImage() adds 1 or 0, so the sum is the number of pages that already hold a picture and
    // not just an address.
    for (const ViewerPhoto &p : manager.photos()) images += p.hasImage();
    EXPECT_EQ(images, c.imagePages);
    // The page count is the first index past the end, for example 2 when the pages are 0 and 1, so
    // no photo may come back.
    EXPECT_FALSE(manager.photoBrowserPhotoAtIndex(manager.photoBrowser(), c.pages).has_value());
    // The flag stays down for as long as the browser is up, and the done button raises it again.
    EXPECT_FALSE(LoginManager::sharedManager()->canShowLoginViewControllerView());
    manager.photoBrowser()->doneButton()->click();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_TRUE(LoginManager::sharedManager()->canShowLoginViewControllerView());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_FALSE(manager.photoBrowserPhotoAtIndex(manager.photoBrowser(), 0).has_value()) << "the last show had no photos";
}

TEST_F(PhotoBrowserTest, EmptyListReshowsTheLastAndIndexesOpenTheirPage) {
  const QVariantList four{readManagerPicture(Qt::red), readManagerPicture(Qt::green), readManagerPicture(Qt::blue),
                          readManagerPicture(Qt::yellow)};
  manager.showBrowserWithImages(four, 2);
  ASSERT_TRUE(browserShown());
  EXPECT_EQ(shownPage(), 2) << "index 2 opens on the third page";
  EXPECT_EQ(manager.photoBrowser()->titleLabel()->text(), QStringLiteral("3 / 4"));
  // The browser and its navigation controller are remembered so that the next shows can be
  // compared with them.
  PhotoViewer *first = manager.photoBrowser();
  ui::NavigationController *nav = browserNavigation(root);
  manager.photoBrowser()->doneButton()->click();
  // Had closing scheduled either object for deletion, it would be destroyed here, before the next
  // show is checked for the same pointers.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // An empty list: the same four again, and the page the last show left.
  manager.showBrowserWithImages(QVariantList{});
  ASSERT_TRUE(browserShown());
  EXPECT_EQ(manager.photoBrowser(), first) << "one browser for every show";
  EXPECT_EQ(browserNavigation(root), nav);
  EXPECT_EQ(manager.photoBrowser()->pageViews().size(), 4);
  EXPECT_EQ(shownPage(), 2);
  // Moves from page 2 to page 3, so the show on the target has a different page to come back to
  // than the one first opened.
  manager.photoBrowser()->nextButton()->click();
  EXPECT_EQ(shownPage(), 3);
  manager.photoBrowser()->doneButton()->click();

  // On a target: presented from it, still on the page left.
  auto *target = new ui::ViewController;
  root->presentViewController(target, false);
  manager.showBrowserWithImagesOnTarget({readManagerPicture(Qt::red), readManagerPicture(Qt::green),
                                         readManagerPicture(Qt::blue), readManagerPicture(Qt::cyan)},
                                        target);
  ASSERT_NE(browserNavigation(target), nullptr);
  // The same navigation controller now hangs from the target, so it has to be free of root before
  // it is presented again.
  EXPECT_EQ(browserNavigation(target), nav);
  EXPECT_EQ(shownPage(), 3);
  manager.photoBrowser()->doneButton()->click();
  EXPECT_EQ(target->presentedViewController(), nullptr);
  EXPECT_TRUE(LoginManager::sharedManager()->canShowLoginViewControllerView());
  root->dismissViewController(false);
}

TEST_F(PhotoBrowserTest, NothingIsPresentedWhileAnotherPickerHoldsTheFlag) {
  // This show leaves one picture in the list. The size of 2 checked below can then come only from
  // the blocked show.
  manager.showBrowserWithImages({readManagerPicture(Qt::red)}, 0);
  manager.photoBrowser()->doneButton()->click();

  LoginManager::sharedManager()->setCanShowLoginViewControllerView(false);
  manager.showBrowserWithImages({QStringLiteral("http://127.0.0.1:1/x.jpg"), QStringLiteral("http://127.0.0.1:1/y.jpg")},
                                1);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(manager.photos().size(), 2) << "the list is replaced all the same";
  // The first entry is now an address with no picture yet, so the red picture from the earlier
  // show is gone.
  EXPECT_FALSE(manager.photos().first().hasImage());
  EXPECT_FALSE(LoginManager::sharedManager()->canShowLoginViewControllerView());

  // Once the flag is back, a show presents; a second show while it is up
  // presents nothing more and keeps the flag NO.
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
  // An empty list shows the last one again, here the two addresses that were stored while
  // presenting was blocked. The browser stays up at the end, and TearDown closes it.
  manager.showBrowserWithImages({});
  ASSERT_TRUE(browserShown());
  EXPECT_EQ(manager.photoBrowser()->pageViews().size(), 2);
}

TEST_F(PhotoBrowserTest, ActionSheetCopiesTheShownPicture) {
  const QImage green = readManagerPicture(Qt::green, QSize(60, 80));
  // The green picture is the second of two, so copying the first page by mistake would put red on
  // the clipboard.
  manager.showBrowserWithImages({readManagerPicture(Qt::red), green}, 1);
  ASSERT_TRUE(browserShown());
  // Cleared first, so that a picture left from before cannot satisfy the comparison.
  QApplication::clipboard()->clear();
  manager.photoBrowser()->actionButton()->click();
  const QList<ui::AlertController *> sheets = ui::AlertController::visibleAlertControllers();
  ASSERT_EQ(sheets.size(), 1);
  QStringList titles;
  for (const ui::AlertAction &a : sheets.first()->actions()) titles << a.title();
  EXPECT_EQ(titles, (QStringList{"保存图片", "复制", "邮件", "取消"}));
  ASSERT_TRUE(sheets.first()->tapButton(QStringLiteral("复制")));
  // The clipboard may return the picture in another pixel format, so it is converted to the format
  // of the original before the two are compared.
  EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), green);
  EXPECT_TRUE(browserShown()) << "an action leaves the browser open";
  EXPECT_FALSE(LoginManager::sharedManager()->canShowLoginViewControllerView());
}

TEST_F(PhotoBrowserTest, ScreenshotOfTheBrowser) {
  QImage photo(375, 500, QImage::Format_RGB32);
  // Hue follows x + y, so neighbouring pixels differ slightly and the picture cannot be mistaken
  // for the plain ones on either side. The centre pixel (187, 250) has hue 437 % 360 = 77.
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) photo.setPixelColor(x, y, QColor::fromHsv((x + y) % 360, 160, 230));
  manager.showBrowserWithImages({readManagerPicture(Qt::darkCyan), photo, readManagerPicture(Qt::darkRed)}, 1);
  ASSERT_TRUE(browserShown());
  const QImage img = window->grab().toImage();
  ASSERT_FALSE(img.isNull());
  const int W = img.width(), H = img.height();
  const QColor mid = img.pixelColor(W / 2, H / 2);
  const QColor want = photo.pixelColor(photo.width() / 2, photo.height() / 2);
  // The centre of the window should show the centre of the picture. A margin of 8 per channel
  // allows for small changes in scaling and drawing.
  EXPECT_NEAR(mid.red(), want.red(), 8) << "the middle picture is shown";
  EXPECT_NEAR(mid.green(), want.green(), 8);
  EXPECT_NEAR(mid.blue(), want.blue(), 8);
  // Counts pixels in rows 20 to 63 that stand out from the sample at (5, 22), which is taken as
  // the bar's background.
  EXPECT_GT(Screenshots::inkInside(img, QRect(0, 20, W, 44), img.pixel(5, 22)), 50) << "title and done button";
  Screenshots::keep(img, "photo-browser.png");
}

}  // namespace
