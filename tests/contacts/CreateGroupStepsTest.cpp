// The first two steps of making a chat group: the name's rules in their
// order, the head picture cut to a 100 x 100 square and handed to the
// chooser as Base64 PNG (or "" without one), and the success block that
// travels back through every step.
#include <QLineEdit>
#include <QTemporaryDir>

#include "Asset.h"
#include "MediaInfo.h"
#include "MultiImagePicker.h"
#include "ShowShowShow.h"

#include "Base64Codec.h"
#include "ContactsFixture.h"
#include "CreateGroupChooseFriendsViewController.h"
#include "CameraPicker.h"
#include "CreateGroupHeaderImgViewController.h"
#include "CreateGroupNameViewController.h"
#include "ShownAlerts.h"

class CreateGroupStepsTest : public ContactsSuite {
 protected:
  // The block keeps the told pointer, so the caller's counter must outlive any call of it. Adding
  // the bool counts only true: a false report leaves the number as it was.
  CreateGroupNameViewController *openName(int *told) {
    auto *page = new CreateGroupNameViewController;
    page->setCreateQunSuccessedBlock([told](bool yes) { *told += yes; });
    nav->pushViewController(page, false);
    return page;
  }
};

TEST_F(CreateGroupStepsTest, TheNameIsCheckedInOrderBeforeTheNextStep) {
  int told = 0;
  auto *page = openName(&told);
  EXPECT_EQ(page->title(), QStringLiteral("填写群名称"));
  struct Case {
    QString name;
    const char *alert, *hint;
  };
  // The first case expects an alert and the rest a hint. The second name has eleven characters,
  // one over the limit. The last also has eleven because its blank counts, so it breaks both rules
  // and shows that length is checked first.
  const Case refused[] = {
      {"", "请输入群名称", nullptr},
      {"一二三四五六七八九十壹", nullptr, "群名称不能大于十个字"},
      {"读书 会", nullptr, "群名称不能包含空格"},
      {" 读书会", nullptr, "群名称不能包含空格"},
      {"读书会 ", nullptr, "群名称不能包含空格"},
      // Too long is said before the blank.
      {"一 二三四五六七八九十", nullptr, "群名称不能大于十个字"},
  };
  for (const Case &c : refused) {
    SCOPED_TRACE(c.name.toStdString());
    page->groupNameTF()->setText(c.name);
    page->nextStep();
    settle(2);
    if (c.alert) EXPECT_EQ(ShownAlerts::messages(), QStringList{c.alert});
    if (c.hint) EXPECT_TRUE(hints().contains(QString::fromUtf8(c.hint)));
    // Alerts are cleared after each case because the check above compares the whole list of
    // messages, not just the newest.
    ShownAlerts::dismissAll();
    // Still the root and the name page: a refused name pushes nothing.
    EXPECT_EQ(nav->viewControllers().size(), 2);
  }
  // Exactly ten characters is the longest name accepted, and the header page becomes the third on
  // the stack.
  page->groupNameTF()->setText("一二三四五六七八九十");
  page->nextStep();
  ASSERT_EQ(nav->viewControllers().size(), 3);
  auto *header = qobject_cast<CreateGroupHeaderImgViewController *>(nav->viewControllers().last());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->groupNameStr(), "一二三四五六七八九十");
}

// "照相" of the head-picture step opens the default camera (not the front one).
TEST_F(CreateGroupStepsTest, TheHeadPictureStepOpensTheDefaultCamera) {
  actAs(contactsseed::kSun, signedIn(contactsseed::kSun));
  // Makes the camera count as available whatever the machine has, so the page can present it.
  CameraPicker::setCameraAvailableOverride(true);
  int told = 0;
  auto *name = openName(&told);
  name->groupNameTF()->setText("读书会");
  name->nextStep();
  auto *header = qobject_cast<CreateGroupHeaderImgViewController *>(nav->viewControllers().last());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->title(), QStringLiteral("填写群名称"));
  header->pickImageFromCamera();
  auto *camera = qobject_cast<CameraPicker *>(header->presentedViewController());
  // The override is static and would reach later tests, so it is lifted before the assertion that
  // could end this one early.
  CameraPicker::setCameraAvailableOverride(std::nullopt);
  ASSERT_TRUE(camera);
  EXPECT_EQ(camera->cameraDevice(), CameraPicker::CameraDevice::Rear);
  EXPECT_FALSE(camera->allowsEditing());
  camera->dismissViewController(false);
  settle();
}

TEST_F(CreateGroupStepsTest, TheHeadPictureIsAHundredPixelSquareForTheChooser) {
  actAs(contactsseed::kSun, signedIn(contactsseed::kSun));
  // A page below the name step, so the end of the test can tell a return to where the member
  // started from a return to the root.
  auto *groups = new ui::ViewController;  // the my-groups page
  nav->pushViewController(groups, false);
  int told = 0;
  auto *name = openName(&told);
  name->groupNameTF()->setText("读书会");
  name->nextStep();
  auto *header = qobject_cast<CreateGroupHeaderImgViewController *>(nav->viewControllers().last());
  ASSERT_TRUE(header);
  header->view();
  // isVisibleTo asks whether the view would show within its page, so the answer does not depend on
  // the page's window being on screen.
  EXPECT_FALSE(header->groupIconImgView()->isVisibleTo(header->view()));

  // Without a picture the chooser gets "".
  header->nextStep();
  auto *chooser = qobject_cast<CreateGroupChooseFriendsViewController *>(nav->viewControllers().last());
  ASSERT_TRUE(chooser);
  EXPECT_EQ(chooser->type(), 0);
  EXPECT_EQ(chooser->groupNameStr(), "读书会");
  EXPECT_EQ(chooser->groupIconStr(), "");
  // Back to the same header page, so the next step can be taken again, this time with a picture.
  nav->popViewController(false);
  settle();

  // A wide picture is filled into the square, its middle kept; a later one replaces it.
  QImage wide(300, 100, QImage::Format_RGB32);
  // Red with a blue middle third, x 100 to 199. The height already fits, so filling a 100 x 100
  // square needs no scaling and cuts 100 columns from each side. Pixel (2, 50) then comes from
  // about x 102, which is blue; squeezing the whole width or keeping the left edge would make it
  // red.
  wide.fill(Qt::red);
  for (int x = 100; x < 200; ++x)
    for (int y = 0; y < 100; ++y) wide.setPixel(x, y, qRgb(0, 0, 255));
  header->yesButtonPressedWithImage(QVariant::fromValue(wide));
  EXPECT_TRUE(hints().contains(QStringLiteral("成功选择头像")));
  EXPECT_TRUE(header->groupIconImgView()->isVisibleTo(header->view()));
  EXPECT_EQ(header->groupIconImg().size(), QSize(100, 100));
  EXPECT_EQ(QColor(header->groupIconImg().pixel(2, 50)).blue(), 255) << "the sides are cut";
  header->nextStep();
  chooser = qobject_cast<CreateGroupChooseFriendsViewController *>(nav->viewControllers().last());
  ASSERT_TRUE(chooser);
  QByteArray text = chooser->groupIconStr().toLatin1();
  text.replace('\r', "").replace('\n', "");
  const QImage sent = QImage::fromData(QByteArray::fromBase64(text), "PNG");
  EXPECT_EQ(sent.size(), QSize(100, 100));

  // Made: the success goes back through every step, and so does the page.
  ASSERT_TRUE(waitFor([&] { return chooser->offeredEntries().size() == 6; }));
  // The friends are looked up by name through all sections, so the choice does not rest on where
  // the chooser places them. The list is read again for each name, after the previous selection.
  for (const char *friendName : {"赵薇", "周文"}) {
    const QVariantList sections = chooser->friendsListArr();
    for (int s = 0; s < sections.size(); ++s)
      for (int r = 0; r < sections[s].toList().size(); ++r)
        if (sections[s].toList()[r].toMap().value("name").toString() == friendName)
          chooser->didSelectRowAtIndexPath(chooser->friendsTable(), ui::IndexPath::indexPathForRow(r, s));
  }
  // This press makes the group, as the success alert that follows shows.
  chooser->leftBarButtonItemPressed();
  ASSERT_TRUE(waitFor([&] { return alertWith("读书会创建成功") != nullptr; }));
  alertWith("读书会创建成功")->tapButton(QStringLiteral("好的"));
  // The block was given to the name page only, yet the chooser's success reaches it, once, through
  // the header page between them.
  EXPECT_EQ(told, 1);
  // Five pages were stacked: root, groups, name, header and chooser. The three steps are removed
  // together, leaving two.
  ASSERT_TRUE(waitFor([&] { return nav->viewControllers().size() == 2; }));
  EXPECT_EQ(nav->viewControllers().last(), groups);
}

// What the album hands back reaches the page as the camera's does: the picture
// opens in the viewer to be confirmed; one that cannot be read says so.
TEST_F(CreateGroupStepsTest, AnAlbumPictureReachesTheHeadPictureStep) {
  int told = 0;
  auto *name = openName(&told);
  name->groupNameTF()->setText("读书会");
  name->nextStep();
  auto *header = qobject_cast<CreateGroupHeaderImgViewController *>(nav->viewControllers().last());
  ASSERT_TRUE(header);
  header->view();
  QTemporaryDir dir;
  const QString good = dir.filePath("photo.png");
  QImage picture(120, 80, QImage::Format_RGB32);
  picture.fill(Qt::green);
  ASSERT_TRUE(picture.save(good));
  const QString broken = dir.filePath("broken.jpg");
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The file exists and has a picture's suffix, but its content cannot be decoded, so the failure
  // comes from reading the image and not from a missing path.
  f.write("not a picture");
  f.close();

  struct Case {
    QString path;
    bool opens;
  };
  for (const Case &c : {Case{good, true}, Case{broken, false}}) {
    SCOPED_TRACE(c.path.toStdString());
    header->showImageControlWith(1);
    ASSERT_NE(header->multiImagePicker(), nullptr);
    const Asset asset(c.path, Asset::Type::Photo, QDateTime::currentDateTime());
    // The page's picker callback is called directly with the chosen asset, in place of a tap in
    // the album.
    header->imagePickerController(header->multiImagePicker(), QVariantList{MediaInfo::infoForAsset(asset)});
    settle();
    // The picker must be gone in both cases, also when the picture was unreadable.
    EXPECT_EQ(header->presentedViewController(), nullptr);
    if (c.opens) {
      ASSERT_NE(header->viewer(), nullptr);
      ASSERT_EQ(header->viewer()->images().size(), 1);
      // The viewer gets the picture at its full 120 x 80; the cut to a square comes only when the
      // picture is confirmed.
      EXPECT_EQ(header->viewer()->images().first().value<QImage>().size(), QSize(120, 80));
      // Closed without confirming, so the broken file is tried on a page with no viewer left open.
      header->viewer()->hide();
    } else {
      EXPECT_TRUE(hints().contains(QStringLiteral("图片无法读取,已略过")));
    }
  }
}
