/*
 * Runs one search at a time: a photo goes from a picker into setPhoto, from there into an upload,
 * and the reply becomes a column of avatar buttons with names. The flag isTake_ tells a real photo
 * from the placeholder and decides whether an upload may start. Every reply puts the placeholder
 * back, so each search needs a fresh choice. The match entries, the placed widgets and the button
 * tags share one index, which is how a tap finds its member. Opening the album holds back the
 * login screen, and each way out of it must lift that hold again.
 */
#include "FaceRecognitionViewController.h"

#include <QLabel>
#include <QPushButton>
#include <QRegion>
#include <QScrollArea>
#include <QVBoxLayout>

#include "AlertController.h"
#include "ApiHttpClient.h"
#include "Application.h"
#include "AssetCollectionViewController.h"
#include "BarButtonItem.h"
#include "CameraOpener.h"
#include "CameraPicker.h"
#include "HostConfig.h"
#include "ImageNamed.h"
#include "LoginManager.h"
#include "MediaInfo.h"
#include "MultiImagePicker.h"
#include "NSStringNow.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "PageOpener.h"
#include "RemoteImage.h"
#include "StatusHud.h"
#include "TabBarController.h"
#include "UIAlertControllerShow.h"
#include "Value.h"
#include "WebError.h"

namespace {
// Name of the dynamic property that carries a result's index on its avatar button;
// addAnyOtherSubViewsWithData writes it and userHeaderButtonPressed reads it back.
const char *kTagProperty = "tag";


// A button clipped to the circle of its frame, showing its picture at full size.
QPushButton *roundButton(QWidget *parent, const QRect &frame) {
  auto *b = new QPushButton(parent);
  b->setGeometry(frame);
  b->setFlat(true);
  b->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
  b->setIconSize(frame.size());
  // The mask clips painting and mouse input alike, so a click in a corner of the square outside
  // the circle does not reach the button.
  b->setMask(QRegion(QRect(QPoint(0, 0), frame.size()), QRegion::Ellipse));
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// A picked media-info dictionary, or the first one of an album's list.
QImage pickedImage(const QVariant &info) {
  if (info.typeId() == QMetaType::QVariantList) {
    const QVariantList list = info.toList();
    // An empty list gives a null image, which imagePickerController treats as no new choice.
    return list.isEmpty() ? QImage() : MediaInfo::originalImage(list.first().toMap());
  }
  return MediaInfo::originalImage(info.toMap());
}

// A label's text: a missing or null name shows nothing.
QString displayText(const QVariant &v) {
  if (Value::isMissing(v) || Value::isNull(v)) return QString();
  return Value::str(v);
}

// Entries with a usable picture path, in the order of the reply. Anything
// that is not an entry with a text "HeadImg" longer than 5 is left out.
QVariantList usableEntries(const QVariant &data) {
  QVariantList kept;
  if (!Value::isList(data)) return kept;
  for (const QVariant &entry : data.toList()) {
    if (!Value::isMap(entry)) continue;
    const QVariant head = entry.toMap().value(QStringLiteral("HeadImg"));
    // The limit is exclusive: "a.jpg" has 5 characters and is dropped, "/a.jpg" has 6 and is kept.
    // Dropping entries here, before any widget is made, keeps the later indices free of gaps.
    if (!Value::isString(head) || head.toString().size() <= 5) continue;
    kept << entry;
  }
  return kept;
}
}  // namespace

FaceRecognitionViewController::FaceRecognitionViewController(QObject *parent) : BaseRootViewController(parent) {
  // Content starts below the navigation bar; only the bottom edge extends.
  setEdgesForExtendedLayout(EdgeBottom);
}

FaceRecognitionViewController::~FaceRecognitionViewController() = default;

void FaceRecognitionViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  navigationItem()->setBackBarButtonItem(new ui::BarButtonItem(QString("")));
  setTitle(QString::fromUtf8("人脸识别"));
  navigationItem()->setTitle(title());
  isTake_ = false;
  auto *layout = new QVBoxLayout(view());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scrollView());
  // These three calls are made for their side effect: each getter builds its view on the first
  // read. viewDidLayoutSubviews places nothing until all three exist.
  takePicture();
  submite();
  personNumberLabel();
  shouldDeleteSubViews_.clear();
  shouldDeleteData_.clear();
}

void FaceRecognitionViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  // The flag changes before the refresh, so the tab bar is refreshed with the new value;
  // viewWillDisappear does the same in reverse.
  setHidesBottomBarWhenPushed(true);
  if (ui::TabBarController *tabs = tabBarController()) tabs->refreshTabBar();
}

void FaceRecognitionViewController::viewWillDisappear(bool animated) {
  BaseRootViewController::viewWillDisappear(animated);
  setHidesBottomBarWhenPushed(false);
  if (ui::TabBarController *tabs = tabBarController()) tabs->refreshTabBar();
}

QScrollArea *FaceRecognitionViewController::scrollView() {
  if (!scrollView_) {
    auto *area = new QScrollArea(view());
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the content widget follow the width of the viewport while its minimum height, set in
    // layoutContent, still makes it taller than the page when there are many results.
    area->setWidgetResizable(true);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("faceContent"));
    area->setWidget(content);
    scrollView_ = area;
    content_ = content;
  }
  return scrollView_;
}

QPushButton *FaceRecognitionViewController::takePicture() {
  if (!takePicture_) {
    // The x of 0 is provisional; viewDidLayoutSubviews centres the button once the page's width is
    // known.
    QPushButton *b = roundButton(scrollView()->widget(), QRect(0, 60, 120, 120));
    b->setAccessibleName(QString::fromUtf8("拍照或选择照片"));
    connect(b, &QPushButton::clicked, this, [this] { takeButtonPressed(); });
    // Must be assigned before setPhoto, which sets the icon through this member and would
    // otherwise leave the new button without a picture.
    takePicture_ = b;
    setPhoto(QImage(), false);
  }
  return takePicture_;
}

QPushButton *FaceRecognitionViewController::submite() {
  if (!submite_) {
    auto *b = new QPushButton(QString::fromUtf8("开始识别"), scrollView()->widget());
    b->resize(100, 30);
    b->setStyleSheet(QStringLiteral(
        "QPushButton{background:rgb(12,176,50);color:white;border:none;border-radius:5px;font-size:15px;}"));
    connect(b, &QPushButton::clicked, this, [this] { submiteButtonPressed(); });
    submite_ = b;
  }
  return submite_;
}

QLabel *FaceRecognitionViewController::personNumberLabel() {
  if (!personNumberLabel_) {
    auto *label = new QLabel(scrollView()->widget());
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPixelSize(15);
    label->setFont(f);
    personNumberLabel_ = label;
  }
  return personNumberLabel_;
}

// Returns the widgets still alive, for each face the name label first and then its avatar.
// Destroyed widgets are skipped, so positions in this list need not match those in
// shouldDeleteData_.
QList<QWidget *> FaceRecognitionViewController::shouldDeleteSubViews() const {
  QList<QWidget *> out;
  for (const QPointer<QWidget> &w : shouldDeleteSubViews_)
    if (w) out << w.data();
  return out;
}

// The one place that changes the picture and isTake_ together after loading. With chosen false the
// image argument is ignored and the placeholder is loaded. As the placeholder sits in
// takePictureImage_ too, a non-null image there does not prove that the member picked one; isTake_
// does.
void FaceRecognitionViewController::setPhoto(const QImage &image, bool chosen) {
  takePictureImage_ = chosen ? image : ui::Image::named(QStringLiteral("jingtou_"), QSize(120, 120));
  if (takePicture_) takePicture_->setIcon(QIcon(QPixmap::fromImage(takePictureImage_)));
  isTake_ = chosen;
}

void FaceRecognitionViewController::takeButtonPressed() {
  // Clears the count or message of the last search. The faces found earlier stay on the page until
  // a reply brings a new result list.
  personNumberLabel()->setText(QString());
  showChoiceSheet();
}

void FaceRecognitionViewController::showChoiceSheet() {
  auto *sheet = new ui::AlertController(QString(), QString(), ui::AlertController::Style::ActionSheet);
  // The sheet's actions may run after the page is destroyed, so they hold a guarded pointer, which
  // then reads null, instead of this.
  QPointer<FaceRecognitionViewController> self(this);
  sheet->addAction(ui::AlertAction(QString::fromUtf8("拍照"), ui::AlertAction::Style::Default, [self] {
    if (self) self->actionSheetClickedButtonAtIndex(0);
  }));
  sheet->addAction(ui::AlertAction(QString::fromUtf8("相册"), ui::AlertAction::Style::Default, [self] {
    if (self) self->actionSheetClickedButtonAtIndex(1);
  }));
  sheet->addAction(ui::AlertAction(QString::fromUtf8("取消"), ui::AlertAction::Style::Cancel));
  presentViewController(sheet, true);
  // If the sheet was not presented, nothing is showing it and it would leak, so it is deleted
  // here.
  if (!sheet->presentingViewController()) delete sheet;
}

// Index 0 opens the camera and 1 the album; any other value does nothing. The cancel action has no
// handler and does not come here.
void FaceRecognitionViewController::actionSheetClickedButtonAtIndex(int index) {
  if (index == 0) pickImageFromCamera();
  if (index == 1) pickImageFromAlbum();
}

void FaceRecognitionViewController::pickImageFromCamera() {
  CameraOpener::Options options;
  options.device = CameraPicker::CameraDevice::Front;
  options.holdsForcedLogOff = true;
  // When no picker is returned, imagePicker_ keeps its former value. A picker that does open
  // reports to the same two callbacks as the album.
  if (CameraPicker *picker = CameraOpener::open(this, this, options)) imagePicker_ = picker;
}

void FaceRecognitionViewController::pickImageFromAlbum() {
  ui::Application::shared().setStatusBarStyle(ui::Application::StatusBarStyle::Default, true);
  // The album: one photo, taken as it is.
  auto *picker = new MultiImagePicker;
  picker->setListener(this);
  picker->setFilterType(MultiImagePicker::FilterPhotos);
  picker->setAllowsMultipleSelection(false);
  picker->setGridFactory(&AssetCollectionViewController::gridForPicker);
  auto *nav = new ui::NavigationController(picker);
  imagePicker_ = picker;
  // Holds back the login screen while the album is up. The hold is lifted in three places: below
  // if the album could not be presented, after the dismissal that follows a pick, and on cancel. A
  // new way out of the album must lift it too.
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(false);
  presentViewController(nav, true);
  // Checks that the presentation took effect. If not, no picker callback will come, so the
  // navigation controller is deleted and the hold lifted on the spot.
  if (presentedViewController() != nav) {
    delete nav;
    LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
  }
}

void FaceRecognitionViewController::imagePickerController(QObject *, const QVariant &info) {
  // The image is taken out of the result first, then the picker is dismissed whether or not there
  // was one.
  const QImage photo = pickedImage(info);
  dismissViewController(true, [] { LoginManager::sharedManager()->setCanShowLoginViewControllerView(true); });
  // A result without a picture keeps whatever was chosen before.
  if (!photo.isNull()) setPhoto(photo, true);
}

void FaceRecognitionViewController::imagePickerControllerDidCancel(QObject *) {
  // Lifted at once here, while a pick waits for the dismissal to end. The light status bar,
  // changed when the album opened, comes back after the dismissal.
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
  dismissViewController(true, [] {
    ui::Application::shared().setStatusBarStyle(ui::Application::StatusBarStyle::LightContent);
  });
}

void FaceRecognitionViewController::submiteButtonPressed() {
  // Without a chosen photo nothing is sent. The notice leads straight to the choice sheet, so the
  // member can pick one and press the button again.
  if (!isTake_) {
    QPointer<FaceRecognitionViewController> self(this);
    UIAlertControllerShow::showWithMessage(QString::fromUtf8("请选择图片或者拍照提交"), this, [self] {
      if (self) self->showChoiceSheet();
    });
    return;
  }
  ui::StatusHud::showBusyText(QString::fromUtf8("上传识别中..."));
  // Disables the whole page so that a second upload or a new photo cannot start while this one
  // runs; finishUpload enables it again.
  view()->setEnabled(false);
  showHint(QString::fromUtf8("正在上传中..."));
  const QImage photo = takePictureImage_;
  ApiHttpClient *client = ApiHttpClient::sharedClient();
  // Stays on the shared client for every later request, as the server's
  // recognition is slow and other pages rely on the longer wait.
  client->setTimeoutInterval(kUploadTimeoutSeconds);
  // The encoder takes a list, so the single photo is wrapped in one.
  const QVariantMap parameters{{QStringLiteral("img"), NSStringNow::imageStringFromImages({photo})}};
  QPointer<FaceRecognitionViewController> self(this);
  client->POST(HostConfig::apiHost() + QStringLiteral("API/FaceShiBie1"), parameters,
               [self](const QVariant &reply, const WebResponse &, const WebError &error) {
                 // The HUD is window-wide: take it down even when the page has gone.
                 ui::StatusHud::hideStatus();
                 if (self) self->finishUpload(reply, error);
               });
}

void FaceRecognitionViewController::finishUpload(const QVariant &reply, const WebError &error) {
  // Resetting the photo and enabling the page come before the first return, so every outcome below
  // leaves the page usable with no photo chosen.
  setPhoto(QImage(), false);
  view()->setEnabled(true);
  // A body that was no JSON is a failed recognition, not a network failure.
  if (error && error.kind() != WebError::Parse) return showHint(error.description());
  // Also catches a reply that parsed but is not a map, such as a list, so the lookups below work
  // on a real map.
  if (error || !Value::isMap(reply)) return showHint(QString::fromUtf8("图片识别失败"));
  const QVariantMap map = reply.toMap();
  const qint64 result = Value::longLongValue(map.value(QStringLiteral("Result")));
  if (result == 0) return showHint(QString::fromUtf8("未找到此人"));
  if (result == -200 || result == -201) return showHint(QString::fromUtf8("图片识别失败"));
  if (result == -18) return showHint(QString::fromUtf8("用户配置为不允许通过人脸识别找到他"));
  // Any positive result is taken as a match; the number of faces shown comes from the usable
  // entries in "Data", not from this value.
  if (result >= 1) addAnyOtherSubViewsWithData(map.value(QStringLiteral("Data")));
}

// Replaces the whole result column. The old widgets go first; a guarded pointer to one already
// destroyed is null, and deleting null does nothing. Data that is not a list counts as no entries:
// the column is emptied and the label reports 0.
void FaceRecognitionViewController::addAnyOtherSubViewsWithData(const QVariant &data) {
  for (const QPointer<QWidget> &w : shouldDeleteSubViews_) delete w.data();
  shouldDeleteSubViews_.clear();
  shouldDeleteData_.clear();
  results_.clear();

  const QVariantList entries = usableEntries(data);
  QWidget *content = scrollView()->widget();
  const QImage placeholder = ui::Image::named(QStringLiteral("moren"), QSize(100, 100));
  for (int i = 0; i < entries.size(); ++i) {
    const QVariantMap entry = entries[i].toMap();
    QPushButton *avatar = roundButton(content, QRect(0, 0, 100, 100));
    // The tag is the base plus the index: the third face gets 66666 + 2 = 66668, which a tap turns
    // back into index 2.
    avatar->setProperty(kTagProperty, kAvatarTagBase + i);
    RemoteImage::setButtonImage(avatar, QUrl(HostConfig::apiHost() + entry.value(QStringLiteral("HeadImg")).toString()),
                                placeholder);
    connect(avatar, &QPushButton::clicked, this, [this, avatar] { userHeaderButtonPressed(avatar); });
    auto *name = new QLabel(displayText(entry.value(QStringLiteral("UserName"))), content);
    name->setAlignment(Qt::AlignCenter);
    // Qt keeps a child added to a parent already on screen hidden until it is shown, so both need
    // an explicit show.
    avatar->show();
    name->show();
    // These three lists grow in the same pass and must stay in step, since the tag's index is used
    // on shouldDeleteData_ and the layout index on results_.
    shouldDeleteSubViews_ << QPointer<QWidget>(name) << QPointer<QWidget>(avatar);
    results_ << Result{avatar, name};
    shouldDeleteData_ << entry;
  }
  // Each face takes 150 in height. With two faces the content is 620 high and the last name ends
  // at 540, which leaves 80 free below it; with none it is 320.
  contentHeight_ = 320 + 150 * int(entries.size());
  layoutContent();
  // Called directly because new widgets start at the top left and adding them need not cause a
  // layout of the page.
  viewDidLayoutSubviews();
  personNumberLabel()->setText(QString::fromUtf8("匹配到相似人脸 %1位").arg(entries.size()));
}

// Centred on the page's width now, one found face under the other.
void FaceRecognitionViewController::viewDidLayoutSubviews() {
  // A layout pass may come before viewDidLoad has built these views.
  if (!takePicture_ || !submite_ || !personNumberLabel_) return;
  const int w = view()->width();
  // Half of each view's width is taken off the middle: on a page 375 wide, w / 2 is 187, so the
  // 120-wide photo starts at 127 and the 100-wide avatars at 137.
  takePicture_->move(w / 2 - 60, 60);
  submite_->move(w / 2 - 50, 185);
  personNumberLabel_->setGeometry(0, 230, w, 20);
  for (int i = 0; i < results_.size(); ++i) {
    // The second face has its avatar at y 420 and its name at 520, right under the 100-high
    // picture.
    if (results_[i].avatar) results_[i].avatar->move(w / 2 - 50, 270 + 150 * i);
    if (results_[i].name) results_[i].name->setGeometry(w / 2 - 50, 370 + 150 * i, 100, 20);
  }
}

void FaceRecognitionViewController::layoutContent() {
  if (content_) content_->setMinimumHeight(contentHeight_);
}

void FaceRecognitionViewController::userHeaderButtonPressed(QPushButton *button) {
  if (!button) return;
  const int index = button->property(kTagProperty).toInt() - kAvatarTagBase;
  // Rejects a button without a tag as well: its property reads as 0, which gives index -66666.
  if (index < 0 || index >= shouldDeleteData_.size()) return;
  const QString cruid = Value::text(shouldDeleteData_[index].toMap().value(QStringLiteral("CRUID")));
  pages::push(this, pages::MemberDetail{.cruid = cruid});
}
