// "完善资料": its rows, the self-description box, the empty save, the picture
// flows with the album's maximum and the viewer, the camera without a
// device, and the card edit actions opening the editor.
#include <QScrollArea>
#include <QTextEdit>

#include "AlertView.h"
#include "CameraPicker.h"
#include "DatingFixture.h"
#include "DatingShowDetailViewController.h"
#include "EditMyInfoOrMyRequireViewController.h"
#include "MediaInfo.h"
#include "MultiImagePicker.h"
#include "MyDatingInfoCells.h"
#include "MyDatingInformationViewController.h"
#include "NavigationBar.h"
#include "NavigationItem.h"
#include "BarButtonItem.h"
#include "Button.h"

namespace {

// One flat colour per picture: the hue serves as its identity, so comparing a single pixel is
// enough to tell which picture is left after a deletion.
QImage datingPicture(int hue) {
  QImage img(40, 30, QImage::Format_RGB32);
  img.fill(QColor::fromHsv(hue, 200, 200));
  return img;
}

// Tests call openPage() first, since pick() and strip() work on the page it stores. The camera
// override and open alerts outlast a page, so they are cleared here before the base fixture tears
// down.
class MyDatingInfoTest : public DatingFixture {
 protected:
  void TearDown() override {
    CameraPicker::setCameraAvailableOverride(std::nullopt);
    for (ui::AlertView *a : ui::AlertView::visibleAlerts()) a->dismissWithClickedButtonIndex(-1, false);
    DatingFixture::TearDown();
  }
  MyDatingInformationViewController *openPage() { return page = open(new MyDatingInformationViewController); }
  // The pickers' results, as the album or the camera hands them over, then the viewer's 确认.
  void pick(const QList<int> &hues) {
    QVariantList infos;
    // Album pictures are given in the camera's info format as well, so one helper serves both
    // sources.
    for (int hue : hues) infos << MediaInfo::infoForCameraImage(datingPicture(hue));
    page->didFinishSelectedImages(infos);
    // The chosen pictures first go to a viewer, and the page takes them over only on its
    // confirmation. A failed ASSERT here leaves pick() alone; the calling test goes on.
    ASSERT_NE(page->pictureViewer(), nullptr);
    page->pictureViewer()->yesButtonPressed();
    settle();
  }
  // The picture strip is row 1. It is looked up anew on each call, and the result is null if that
  // row holds another kind of cell.
  SendShuoShuoScrollCell *strip() const {
    return qobject_cast<SendShuoShuoScrollCell *>(page->myInformationTable()->cellForRowAtIndexPath({0, 1}));
  }
  // Expects exactly one sheet on screen. With none or several it returns false without tapping,
  // otherwise it returns what tapButton reports for the title.
  bool tapSheet(const char *title) {
    const QList<ui::AlertController *> sheets = ui::AlertController::visibleAlertControllers();
    if (sheets.size() != 1) return false;
    const bool ok = sheets[0]->tapButton(QString::fromUtf8(title));
    settle();
    return ok;
  }
  MyDatingInformationViewController *page = nullptr;
};

TEST_F(MyDatingInfoTest, RowsThemeAndTheBlankCards) {
  openPage();
  EXPECT_EQ(page->title(), "完善资料");
  ASSERT_NE(page->navigationItem()->rightBarButtonItem(), nullptr);
  EXPECT_EQ(page->navigationItem()->rightBarButtonItem()->title(), "保存");
  EXPECT_EQ(hubNav->navigationBar()->barTintColor(), QColor(248, 248, 248));
  EXPECT_EQ(hubNav->navigationBar()->tintColor(), QColor(255, 64, 129));
  EXPECT_TRUE(page->shouldAddToImgsArr());
  ui::TableView *table = page->myInformationTable();
  ASSERT_EQ(table->numberOfRowsInSection(0), 5);
  auto *header = qobject_cast<MyDatingInfoHeaderCell *>(table->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->noticeLabel()->text(), "完善个人资料，让他/她快速的了解你!");
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 32);
  ASSERT_NE(strip(), nullptr);
  EXPECT_EQ(strip()->backgroundColor(), QColor(227, 227, 227));
  // The cast selects the page's delegate base, so both sides of the comparison have the same
  // pointer type.
  EXPECT_EQ(strip()->delegate(), static_cast<SendShuoShuoScrollCellDeleagte *>(page));
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}).height(), 80);
  // Rows 3 and 4 are different cells with a common base class, so one loop can check that both are
  // in edit mode and hold no card.
  for (int r : {3, 4}) {
    SCOPED_TRACE(r);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, r}).height(), 150);
    auto *card = qobject_cast<DatingDetailCardCellBase *>(table->cellForRowAtIndexPath({0, r}));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->edit());
    EXPECT_EQ(card->card(), nullptr) << "no record reaches the cards";
  }
  EXPECT_EQ(qobject_cast<DatingDetailThirdTableViewCell *>(table->cellForRowAtIndexPath({0, 3}))->delegate(),
            static_cast<DatingDetailThirdTableViewCellDelegate *>(page));
}

TEST_F(MyDatingInfoTest, SelfDescriptionLosesItsHintOnceAndKeepsWhatIsTyped) {
  openPage();
  auto *cell = qobject_cast<MyInfoDescribeMyselfCell *>(page->myInformationTable()->cellForRowAtIndexPath({0, 2}));
  ASSERT_NE(cell, nullptr);
  QTextEdit *box = cell->describeMyselfTV();
  EXPECT_EQ(cell->titleLabel()->text(), "我的独白：");
  // The hint is real text in the box, set apart only by its gray colour, so toPlainText() returns
  // it until editing begins.
  EXPECT_EQ(box->toPlainText(), "在这里介绍自己吧");
  EXPECT_EQ(box->palette().color(QPalette::Text), QColor(Qt::gray));
  // QRect::right() is x + width - 1, so the added 1 puts the box flush against the label.
  EXPECT_EQ(box->x(), cell->titleLabel()->geometry().right() + 1);
  EXPECT_EQ(box->height(), 60);
  cell->textViewDidBeginEditing();
  EXPECT_EQ(box->toPlainText(), "");
  EXPECT_EQ(box->palette().color(QPalette::Text), QColor(Qt::black));
  box->setPlainText("喜欢爬山");
  // A second start of editing must clear nothing: only the hint may be removed, not what the
  // member typed.
  cell->textViewDidBeginEditing();
  EXPECT_EQ(box->toPlainText(), "喜欢爬山");
  box->clear();
  // Scrolls the table after the box was emptied, to see that the movement does not write the hint
  // back.
  page->myInformationTable()->setContentOffset(QPoint(0, 10));
  EXPECT_EQ(box->toPlainText(), "") << "an emptied box does not get its hint back";
}

TEST_F(MyDatingInfoTest, SaveSendsAnEmptyPostWithItsBusyText) {
  // The reply is held back so that the busy text can be checked while the save is still under way;
  // without the hold it could be gone before the check.
  host.on("/", {.body = R"({"Result":1,"Message":""})", .hold = true});
  openPage();
  page->navigationItem()->rightBarButtonItem()->trigger();
  ASSERT_TRUE(host.waitForHeld(1, kWaitMs)) << "the save held";
  EXPECT_TRUE(ui::StatusHud::isVisible());
  EXPECT_EQ(ui::StatusHud::statusText(), "保存中");
  host.release();
  ASSERT_TRUE(waitFor("/", 1));
  EXPECT_FALSE(ui::StatusHud::isVisible());
  const TestHost::Request r = requestsTo("/").first();
  EXPECT_EQ(r.method, "POST");
  EXPECT_TRUE(r.body.isEmpty());
  EXPECT_EQ(hubNav->topViewController(), page);
  // Replaces the held reply with one that is answered at once. The second save calls the handler
  // directly, and waitFor counts from the start of the test, hence 2.
  host.on("/", {.body = R"({"Result":1,"Message":""})"});
  page->rightItemPressed();
  ASSERT_TRUE(waitFor("/", 2));
  EXPECT_EQ(hubNav->topViewController(), page);
}

// The page's total is followed through 1, 4, 9 and 10. The album may offer 9 minus the pictures
// already taken: 9 - 4 = 5 at the first visit, and 9 - 9 = 0 at the second, where a hint takes the
// picker's place.
TEST_F(MyDatingInfoTest, PicturesFromCameraAndAlbumAndTheAlbumsMaximum) {
  openPage();
  pick({10});  // the camera's one photo
  EXPECT_EQ(page->imagesArr().size(), 1);
  pick({20, 30, 40});
  EXPECT_EQ(page->imagesArr().size(), 4);
  EXPECT_EQ(strip()->imgsArr().size(), 4);
  page->addImgButtonPressed();
  settle();
  ASSERT_TRUE(tapSheet("图片"));
  EXPECT_EQ(page->maxNumber(), 5) << "four picked leave five";
  ASSERT_NE(page->multiImagePicker(), nullptr);
  // Cancelling must bring the navigation bar back. It also matters further down, where the picker
  // is expected to be null.
  page->imagePickerControllerDidCancel(page->multiImagePicker());
  settle();
  EXPECT_FALSE(hubNav->isNavigationBarHidden());

  pick({50, 60, 70, 80, 90});
  ASSERT_EQ(page->imagesArr().size(), 9);
  // Drops earlier hints, so the one found below must come from this tap.
  clearHints();
  page->addImgButtonPressed();
  settle();
  ASSERT_TRUE(tapSheet("图片")) << "the sheet is offered whatever the count";
  EXPECT_TRUE(hints().contains("最多只能选9张"));
  EXPECT_EQ(page->multiImagePicker(), nullptr) << "no picker with nothing to pick";
  pick({100});  // the camera adds without a limit
  EXPECT_EQ(page->imagesArr().size(), 10);
}

TEST_F(MyDatingInfoTest, TheViewerOfPickedPicturesDeletesAndAddsNothing) {
  openPage();
  pick({10, 20, 30});
  // Opening a picture from the strip turns shouldAddToImgsArr off. The viewer shows pictures the
  // page already has, and confirming it would otherwise add them a second time.
  page->imgButtonPressedWithTag(1);
  settle();
  ShowShowShow *viewer = page->pictureViewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->shouldDeleteDelegate());
  EXPECT_FALSE(page->shouldAddToImgsArr());
  EXPECT_TRUE(hubNav->isNavigationBarHidden());
  // Indexes start at 0: of hues 10, 20 and 30 this removes 20, so index 1 then holds 30. The strip
  // must shrink along with the page's list.
  page->deleteImgWithIndex(1);
  EXPECT_EQ(page->imagesArr().size(), 2);
  EXPECT_EQ(page->imagesArr()[1].pixel(0, 0), datingPicture(30).pixel(0, 0));
  EXPECT_EQ(strip()->imgsArr().size(), 2);
  page->deleteImgWithIndex(7);  // out of range: nothing
  // Hands over one picture while the flag is off: it is dropped, the count stays 2, and the flag
  // is turned on again for the next batch.
  page->yesButtonPressedWithImages({QVariant::fromValue(datingPicture(10))});
  EXPECT_EQ(page->imagesArr().size(), 2) << "confirming that viewer adds nothing";
  EXPECT_TRUE(page->shouldAddToImgsArr());
  EXPECT_FALSE(hubNav->isNavigationBarHidden());

  // Closed with its cancel button, the next confirmed batch is not added, and sets it back.
  page->imgButtonPressedWithTag(0);
  // Unlike confirming, cancelling leaves the flag off, so it still applies to the batch that
  // follows.
  page->noButtonPressed();
  EXPECT_FALSE(page->shouldAddToImgsArr());
  pick({200});
  EXPECT_EQ(page->imagesArr().size(), 2);
  pick({210});
  EXPECT_EQ(page->imagesArr().size(), 3);
}

TEST_F(MyDatingInfoTest, CameraWithoutADeviceSaysSoAndHoldsNothing) {
  // Makes the page see no camera whatever the test machine has.
  CameraPicker::setCameraAvailableOverride(false);
  openPage();
  // Set to true beforehand, so that finding it true at the end shows the camera path did not
  // switch it off.
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
  page->addImgButtonPressed();
  settle();
  ASSERT_TRUE(tapSheet("照相"));
  ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
  EXPECT_EQ(ui::AlertView::visibleAlerts()[0]->message(), "您的设备不支持照相功能");
  EXPECT_TRUE(LoginManager::sharedManager()->canShowLoginViewControllerView()) << "no picker holds the log-off";
  EXPECT_EQ(hubNav->topViewController(), page);
}

TEST_F(MyDatingInfoTest, CardEditActionsOpenTheEditorAndTheOwnProfileOpensThePage) {
  openPage();
  struct Case {
    void (MyDatingInformationViewController::*action)();
    int type;
  };
  // Member pointers let one loop drive both actions: the third cell's edit must open the editor
  // with type 0, the last cell's with type 1.
  for (const Case &c : {Case{&MyDatingInformationViewController::datingDetailThirdTableViewCellEditAction, 0},
                        Case{&MyDatingInformationViewController::datingDetailLastTableViewCellEditAction, 1}}) {
    (page->*c.action)();
    settle();
    auto *editor = qobject_cast<EditMyInfoOrMyRequireViewController *>(hubNav->topViewController());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->type(), c.type);
    // Back to the page, so the second round does not find the first round's editor on top.
    hubNav->popViewController(false);
    settle();
  }
  // The page goes too, so the one found on top at the end can only have been opened by the edit
  // button.
  hubNav->popViewController(false);
  settle();

  host.on(datingtest::kById, {.body = datingtest::detailBody(datingtest::profile(100231))});
  auto *own = new DatingShowDetailViewController;
  own->setType(0);
  open(own);
  // The second row is read only after the detail request was answered.
  ASSERT_TRUE(waitFor(datingtest::kById, 1));
  auto *second = qobject_cast<DatingDetailSecondTableViewCell *>(own->tableView()->cellForRowAtIndexPath({0, 1}));
  ASSERT_NE(second, nullptr);
  QTest::mouseClick(second->editButton(), Qt::LeftButton);
  settle();
  EXPECT_NE(qobject_cast<MyDatingInformationViewController *>(hubNav->topViewController()), nullptr);
}

}  // namespace
