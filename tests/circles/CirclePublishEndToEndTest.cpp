// A seed member against the in-process stand-in creates a circle with a
// friend and an avatar, then publishes a post with two pictures in it; the
// friend's messaging client gets the announcement, and the circle is among
// the circles the friend joined. UI_SCREENSHOT_DIR keeps the screens.
#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <httplib.h>

#include "CircleEndToEndFixture.h"
#include "CircleDetailViewViewController.h"
#include "CircleKit.h"
#include "CircleIntoViewController.h"
#include "CreateCircleViewController.h"
#include "IntoCircleHeaderCell.h"
#include "ManageCircleViewController.h"
#include "MediaInfo.h"
#include "Screenshots.h"
#include "SendShuoShuoContentCell.h"
#include "SendShuoShuoTitleCellTableViewCell.h"
#include "SendShuoShuoViewController.h"
#include "ShowShowShow.h"
#include "UIImageImageScaleSize.h"
#include "Value.h"

// A namespace of its own: the test programs are built in unity batches.
namespace circle_publish_end_to_end_test {
struct PublishE2eReceivedLog : ImChatListener {
  ImMessageList received;
  void onMessageReceived(const ImMessagePtr &m) override { received << m; }
  void onOfflineMessagesReceived(const ImMessageList &l) override { received += l; }
};

QImage publishE2ePhoto(QColor c, int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((c.red() + x) % 256, (c.green() + y) % 256, c.blue()));
  return img;
}

class CirclePublishEndToEndTest : public CircleEndToEndSuite {
 protected:
  void SetUp() override {
    CircleEndToEndSuite::SetUp();
    // The form announces posts through the app's own messaging client.
    SessionTestState::useMessagingPort(standin->wsPort());
    window->activateWindow();
  }
  void TearDown() override {
    ImClient::shared().chatService().signOut(false);
    CircleEndToEndSuite::TearDown();
  }

  // Signs in as the app does, on the app's messaging client too.
  void signInWithMessaging(const imseed::Member &m) {
    signIn(m);
    ImClient &c = ImClient::shared();
    c.startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    c.chatService().setSessionToken(imseed::mintToken(*standin, m.cruID));
    bool done = false;
    c.chatService().signIn(m.cruID, QString::fromUtf8(BuildConfig::kImPassword),
                           [&](const QVariantMap &, const ImError &) { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    ASSERT_TRUE(c.chatService().isLoggedIn());
  }
  QJsonObject storedCircle(const QString &name) {
    for (const QJsonValue &v : circlekit::circles(standin->store()))
      if (v.toObject().value("qName").toString() == name) return v.toObject();
    return {};
  }

  PublishE2eReceivedLog friendLog;
};

TEST_F(CirclePublishEndToEndTest, ACircleMadeWithAFriendHearsItsFirstPost) {
  // 李娜 is online on her own client.
  messaging(imseed::kLi, &friendLog);
  signInWithMessaging(imseed::kZhang);

  // 张伟 creates 周末读书 with 李娜, an avatar and a tag.
  auto *create = new CreateCircleViewController;
  create->setIsChangeOrCreate(false);
  hubNav->pushViewController(create, false);
  create->loadViewIfNeeded();
  create->name()->setText(QStringLiteral("周末读书"));
  create->note()->setPlainText(QStringLiteral("每周六一起读一本书"));
  create->didSelectedSomeBuddys({QVariantMap{{"cruID", "1002417"}, {"name", QStringLiteral("李娜")}}});
  create->didFinishEditWithString(QStringLiteral("读书,周末"));
  const QImage avatar = publishE2ePhoto(QColor(30, 120, 200), 320, 260);
  create->yesButtonPressedWithImage(QVariant::fromValue(avatar));
  QCoreApplication::processEvents();
  Screenshots::keep(window->grab().toImage(), "circle-create-e2e.png");
  create->submite();
  ASSERT_TRUE(until([&] { return hubNav->viewControllers().size() == 1; }));
  const QJsonObject circle = storedCircle(QStringLiteral("周末读书"));
  ASSERT_FALSE(circle.isEmpty());
  EXPECT_EQ(circlekit::roleOf(circle, "1002417"), 1);
  const QString groupId = circle.value("groupId").toString();
  ASSERT_FALSE(groupId.isEmpty());

  // The avatar as the host keeps it is the 200 x 200 picture, pixel for pixel.
  httplib::Client http("127.0.0.1", standin->httpPort());
  const auto head = http.Get(Standin::apiPrefix() + circle.value("HeaderImg").toString().toStdString());
  ASSERT_TRUE(head && head->status == 200);
  const QImage kept = QImage::fromData(QByteArray::fromStdString(head->body)).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(kept, UIImageImageScaleSize::imageCompressForSizeImage(avatar, QSizeF(200, 200)).convertToFormat(QImage::Format_RGB32));

  // Then a post with two pictures, as the circle page opens the form.
  auto *form = new SendShuoShuoViewController;
  form->setType(0);
  form->setCircle({{"ID", circle.value("ID").toVariant()}, {"qName", QStringLiteral("周末读书")}});
  form->setGroupId(groupId);
  hubNav->pushViewController(form, false);
  form->loadViewIfNeeded();
  QCoreApplication::processEvents();
  ui::TableView *table = form->sendShuoShuoTable();
  auto *title = qobject_cast<SendShuoShuoTitleCellTableViewCell *>(table->cellForRowAtIndexPath({0, 0}));
  auto *text = qobject_cast<SendShuoShuoContentCell *>(table->cellForRowAtIndexPath({0, 1}));
  ASSERT_TRUE(title && text);
  title->titleTF()->setFocus();
  QTest::keyClicks(title->titleTF(), "First book");
  text->contentTV()->setFocus();
  QTest::keyClicks(text->contentTV(), "See you on Saturday");
  form->didFinishSelectedImages({MediaInfo::infoForCameraImage(publishE2ePhoto(Qt::red, 900, 700)),
                                 MediaInfo::infoForCameraImage(publishE2ePhoto(Qt::green, 700, 900))});
  ASSERT_TRUE(form->viewer());
  form->viewer()->yesButtonPressed();
  QCoreApplication::processEvents();
  Screenshots::keep(window->grab().toImage(), "circle-post-form-e2e.png");
  form->sendShuoShuoButtonPressed();
  ASSERT_TRUE(until([&] { return hubNav->viewControllers().size() == 1; }));

  const QJsonObject post = storedCircle(QStringLiteral("周末读书")).value("posts").toArray().first().toObject();
  EXPECT_EQ(post.value("Title").toString(), "First book");
  EXPECT_EQ(post.value("Imgs").toString().split(',', Qt::SkipEmptyParts).size(), 2);

  // 李娜's client hears the announcement with the post and the circle.
  ASSERT_TRUE(until([&] { return !friendLog.received.isEmpty(); }));
  const ImMessagePtr m = friendLog.received.last();
  EXPECT_EQ(m->chatPeer(), groupId);
  EXPECT_EQ(m->customFields().value("TID").toString(), QString::number(post.value("ID").toInteger()));
  EXPECT_EQ(Value::text(m->customFields().value("CircleID")), Value::text(circle.value("ID").toVariant()));

  // And finds the circle under "我加入的".
  const httplib::Headers headers{{"token", imseed::apiToken(standin->httpPort(), imseed::kLi).toStdString()}};
  const auto joined = http.Post(Standin::apiPrefix() + "API/GetMyAddsCircle", headers, httplib::Params{{"cruid", "1002417"}});
  ASSERT_TRUE(joined && joined->status == 200);
  QStringList names;
  for (const QJsonValue &v : QJsonDocument::fromJson(QByteArray::fromStdString(joined->body)).object().value("Data").toArray())
    names << v.toObject().value("qName").toString();
  EXPECT_TRUE(names.contains(QStringLiteral("周末读书")));
}

// A circle just made, before its first post, opened from 我的圈子 as a member
// opens it: its header, and "没有数据" where the posts would be.
TEST_F(CirclePublishEndToEndTest, ANewCirclesFeedSaysItHasNoPostsYet) {
  signInWithMessaging(imseed::kZhang);
  auto *create = new CreateCircleViewController;
  create->setIsChangeOrCreate(false);
  hubNav->pushViewController(create, false);
  create->loadViewIfNeeded();
  create->name()->setText(QStringLiteral("新书会"));
  create->didSelectedSomeBuddys({QVariantMap{{"cruID", "1002417"}, {"name", QStringLiteral("李娜")}}});
  create->yesButtonPressedWithImage(QVariant::fromValue(publishE2ePhoto(QColor(200, 120, 30), 240, 240)));
  create->submite();
  ASSERT_TRUE(until([&] { return hubNav->viewControllers().size() == 1; }));

  auto *mine = new ManageCircleViewController;
  hubNav->pushViewController(mine, false);
  mine->loadViewIfNeeded();
  ASSERT_TRUE(until([&] { return mine->createData().isValid(); }));
  int row = -1;
  const QVariantList made = mine->createData().toList();
  for (int i = 0; i < made.size(); ++i)
    if (made.at(i).toMap().value("qName").toString() == QStringLiteral("新书会")) row = i;
  ASSERT_GE(row, 0);
  settle();
  tapRow(mine->createTableView(), {0, row});
  auto *circle = qobject_cast<CircleIntoViewController *>(hubNav->topViewController());
  ASSERT_NE(circle, nullptr);
  ASSERT_TRUE(until([&] { return circle->pageIndex() == 1 && !ui::StatusHud::isVisible(); }));
  auto *header = qobject_cast<IntoCircleHeaderCell *>(circle->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->circleNameLabel()->text(), QStringLiteral("新书会"));
  EXPECT_TRUE(circle->dataSource().isEmpty());
  // Long after the hint has gone, the page still says it.
  clock->advance(5);
  settle();
  EXPECT_FALSE(hints().contains("没有数据"));
  ASSERT_NE(circle->emptyFeedLabel(), nullptr);
  EXPECT_TRUE(circle->emptyFeedLabel()->isVisible());
  EXPECT_EQ(circle->emptyFeedLabel()->text(), "没有数据");
  Screenshots::keep(window->grab().toImage(), "circle-new-feed-empty.png");
}

// An introduction of nothing but spaces and line breaks is none: the host
// keeps an empty one, and the card shows the 圈子介绍 block exactly as for a
// circle made without one, not a block of blank lines.
TEST_F(CirclePublishEndToEndTest, AnIntroductionOfBlanksIsKeptAsNone) {
  signInWithMessaging(imseed::kZhang);
  auto make = [&](const QString &name, const QString &introduction) {
    auto *create = new CreateCircleViewController;
    create->setIsChangeOrCreate(false);
    hubNav->pushViewController(create, false);
    create->loadViewIfNeeded();
    create->name()->setText(name);
    create->note()->setFocus();
    create->note()->setPlainText(introduction);
    create->didSelectedSomeBuddys({QVariantMap{{"cruID", "1002417"}, {"name", QStringLiteral("李娜")}}});
    create->submite();
    EXPECT_TRUE(until([&] { return hubNav->viewControllers().size() == 1; })) << "the form did not close";
    return storedCircle(name);
  };
  // The card's introduction block: its text and its height.
  auto introOnCard = [&](const QJsonObject &circle) -> QPair<QString, int> {
    auto *card = CircleDetailViewViewController::initWithCircleID(circle.value("ID").toVariant().toString());
    hubNav->pushViewController(card, false);
    EXPECT_TRUE(until([&] { return card->title() == circle.value("qName").toString() && !ui::StatusHud::isVisible(); }))
        << "the card did not load";
    QPair<QString, int> shown{"<no block>", -1};
    for (QLabel *title : card->scrollView()->widget()->findChildren<QLabel *>()) {
      if (title->text() != QStringLiteral("圈子介绍")) continue;
      for (QLabel *text : title->parentWidget()->findChildren<QLabel *>())
        if (text != title) shown = {text->text(), title->parentWidget()->height()};
    }
    hubNav->popToRootViewController(false);
    settle();
    return shown;
  };
  const QJsonObject blank = make(QStringLiteral("留白圈"), QStringLiteral("  \n\n\n\u3000\n  "));
  ASSERT_FALSE(blank.isEmpty());
  EXPECT_EQ(blank.value("remark").toString(), "");
  const QJsonObject none = make(QStringLiteral("无介绍圈"), QString());
  ASSERT_FALSE(none.isEmpty());
  const QPair<QString, int> shown = introOnCard(blank);
  EXPECT_EQ(shown.first, "");
  EXPECT_EQ(shown.second, introOnCard(none).second);
  EXPECT_GT(shown.second, 0);
}

}  // namespace circle_publish_end_to_end_test
