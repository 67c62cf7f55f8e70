/*
 * Lets the user pick a head picture for a new chat group and hands it with the group name to the
 * friend chooser. A picked picture first opens in the viewer through didFinishSelectedImages; on
 * confirmation yesButtonPressedWithImage scales it and keeps it in groupIconImg_, and nextStep
 * turns it into a string. Without a confirmed picture that string is empty, so the step can be
 * passed over. Success in the chooser travels back through createQunSuccessedBlock_.
 */
#include "CreateGroupHeaderImgViewController.h"

#include <QEvent>
#include <QLabel>
#include <QRegion>
#include <QPushButton>

#include "AlertController.h"
#include "CameraOpener.h"
#include "CreateGroupChooseFriendsViewController.h"
#include "GroupPageKit.h"
#include "ImageNamed.h"
#include "MediaInfo.h"
#include "NSStringNow.h"
#include "NavigationController.h"
#include "Screen.h"
#include "UIImageImageScaleSize.h"

CreateGroupHeaderImgViewController::CreateGroupHeaderImgViewController(QObject *parent) : ImageViewController(parent) {
  setHidesBottomBarWhenPushed(true);
}

void CreateGroupHeaderImgViewController::viewDidLoad() {
  ImageViewController::viewDidLoad();
  imgView_ = GroupPageKit::setUpCreateStep(this, QStringLiteral("da"), [this]() { nextStep(); });
  imgView1_ = new QLabel(view());
  imgView1_->setScaledContents(true);
  imgView1_->setPixmap(QPixmap::fromImage(ui::Image::named(QStringLiteral("da1"))));
  // A child of imgView1_, so its position is counted from that label's corner. It stays hidden
  // until a picture is confirmed.
  groupIconImgView_ = new QLabel(imgView1_);
  groupIconImgView_->setScaledContents(true);
  groupIconImgView_->hide();
  selectedBtn_ = new QPushButton(QStringLiteral("上传头像"), view());
  selectedBtn_->setStyleSheet(QStringLiteral("QPushButton { background: rgb(12,176,50); color: white; border: none;"
                                             " border-radius: 6px; }"));
  connect(selectedBtn_, &QPushButton::clicked, this, [this]() { selectedBtnPressed(); });
}

void CreateGroupHeaderImgViewController::viewDidLayoutSubviews() {
  // Sizes scale with the page's own width and grow above the phone sizes
  // within the window's height: on a wider page the top picture, in its own
  // shape, keeps to its middle, so 上传头像 stays in the window.
  if (!imgView_) return;
  const int w = view()->width();
  auto headerImgScaled = [w](double v) { return v * ui::Screen::scaledFor(w); };
  // The product is taken before the integer division: a width of 320 gives 320 * 381 / 894 = 136,
  // while 381 / 894 on its own would be 0.
  const int daW = std::min(w, qRound(headerImgScaled(ui::Screen::kDesignWidth))), daH = daW * 381 / 894;
  imgView_->setGeometry((w - daW) / 2, 0, daW, daH);
  // On a page narrower than the margins the width stops at 0: 60 - 80 would be negative.
  imgView1_->setGeometry(40, daH, std::max(0, w - 80), int(headerImgScaled(115)));
  const int side = int(headerImgScaled(60));
  groupIconImgView_->setGeometry((imgView1_->width() - side) / 2, (imgView1_->height() - side) / 2, side, side);
  // The preview is round (corner radius half its side).
  groupIconImgView_->setMask(QRegion(0, 0, side, side, QRegion::Ellipse));
  // QRect::bottom() is top + height - 1, so the 1 restores the true lower edge and 30 is the gap.
  // With top 136 and height 115, bottom() is 250 and the button starts at 281.
  selectedBtn_->setGeometry(20, imgView1_->geometry().bottom() + 1 + 30, std::max(0, w - 40), int(headerImgScaled(30)));
}

void CreateGroupHeaderImgViewController::selectedBtnPressed() {
  presentPictureSourceSheet(QStringLiteral("图片"), QStringLiteral("取消"), [this] { showImageControlWith(1); });
}

void CreateGroupHeaderImgViewController::pickImageFromCamera() {
  CameraOpener::Options options;  // the default (rear) camera, no editing
  options.keeper = this;
  // A null picker leaves the current one in place.
  if (CameraPicker *picker = CameraOpener::open(this, this, options)) setImagePicker(picker);
}

void CreateGroupHeaderImgViewController::didFinishSelectedImages(const QVariantList &images) {
  ImageViewController::didFinishSelectedImages(images);
  // The selection is emptied after the base class has run, so the next pick does not start with
  // this one.
  setSelectedImages(QVariantList());
  const QVariantList pictures = picturesOf(images);
  if (pictures.isEmpty()) return;
  // The picture is only shown here; groupIconImg_ keeps its earlier value until the viewer's
  // choice is confirmed.
  GroupPageKit::showOverWindow(this, this, ShowShowShow::initWithImages(pictures), viewer_);
}

void CreateGroupHeaderImgViewController::yesButtonPressedWithImage(const QVariant &first) {
  const QImage picture = first.value<QImage>();
  // A variant that holds no image converts to a null QImage; the picture chosen before then stays.
  if (picture.isNull()) return;
  // A 100 x 100 pixel square, filled and cut to fit.
  groupIconImg_ = UIImageImageScaleSize::imageCompressForSizeImage(picture, QSizeF(kIconSide, kIconSide));
  if (groupIconImgView_) {
    groupIconImgView_->setPixmap(QPixmap::fromImage(groupIconImg_));
    groupIconImgView_->show();
  }
  showHint(QStringLiteral("成功选择头像"));
}

void CreateGroupHeaderImgViewController::nextStep() {
  auto *chooser = new CreateGroupChooseFriendsViewController;
  chooser->setType(CreateGroupChooseFriendsViewController::CreateGroup);
  chooser->setGroupNameStr(groupNameStr_);
  // With nothing chosen groupIconImg_ is a null image of width 0 and the string is empty; a
  // confirmed picture is 100 wide and is encoded.
  chooser->setGroupIconStr(groupIconImg_.width() > 1 ? NSStringNow::imageStringFromImages({groupIconImg_}) : QString());
  QPointer<CreateGroupHeaderImgViewController> self(this);
  chooser->setCreateQunSuccessedBlock([self](bool) {
    // The chooser's own value is ignored and true is passed on. The weak pointer covers this page
    // being gone by the time the group is made.
    if (self && self->createQunSuccessedBlock_) self->createQunSuccessedBlock_(true);
  });
  if (navigationController()) navigationController()->pushViewController(chooser, true);
}
