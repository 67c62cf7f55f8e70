/*
 * Collects a title, a text, pictures and, for posts, a place in a form, and publishes them as a
 * post or, when type_ is 1, as a circle notice. The text cells hand their input to titleString_
 * and contentString_; picked pictures pass through a viewer and reach imagesArr_ once confirmed
 * there; the place comes from the geocoder. The publish button first ends editing so the last
 * input is stored, then asks firstRefusal, and only then sends. While a request runs the view is
 * disabled, and an accepted one closes the page.
 */
#include "SendShuoShuoViewController.h"
#include "BlankText.h"

#include <QApplication>
#include <QEvent>

#include "ApiHttpClient.h"
#include "ApiRequestHandle.h"
#include "Application.h"
#include "ChatMessageExt.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "LocationGeocoder.h"
#include "LocationStart.h"
#include "LocationManager.h"
#include "LocationReporter.h"
#include "LoginManager.h"
#include "MediaInfo.h"
#include "NSStringNow.h"
#include "NavigationController.h"
#include "Preferences.h"
#include "SendShuoShuoContentCell.h"
#include "SendShuoShuoLocationCell.h"
#include "SendShuoShuoSepaCell.h"
#include "SendShuoShuoTitleCellTableViewCell.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "UIAlertViewShow.h"
#include "Value.h"
#include "WebError.h"
#include "Window.h"

namespace {
// One identifier per cell class: cellForRowAtIndexPath casts a dequeued cell with static_cast, so
// sharing an identifier between classes would yield a cell of the wrong type.
const QString kPublishTitleCell = QStringLiteral("TitleCell");
const QString kPublishContentCell = QStringLiteral("ContentCell");
const QString kPublishScrollCell = QStringLiteral("ScrollCell");
const QString kPublishSepaCell = QStringLiteral("SepaCell");
const QString kPublishLocationCell = QStringLiteral("LocationCell");
const QString kPublishSendCell = QStringLiteral("SendCell");

// Looks for the plain space character alone; other white space at an edge is not matched.
bool publishEdgeIsSpace(const QString &s) {
  return s.startsWith(QLatin1Char(' ')) || s.endsWith(QLatin1Char(' '));
}

// Does nothing for a page that stands outside a tab bar controller.
void publishSetTabBarHidden(ui::ViewController *page, bool hidden) {
  if (ui::TabBarController *tabs = page->tabBarController())
    if (tabs->tabBar()) tabs->tabBar()->setHidden(hidden);
}
}  // namespace

SendShuoShuoViewController::SendShuoShuoViewController(QObject *parent) : ImageViewController(parent) {
  setHidesBottomBarWhenPushed(true);
}

SendShuoShuoViewController::~SendShuoShuoViewController() = default;

// An id set on its own wins; without one the "ID" of the circle record is used.
QString SendShuoShuoViewController::circleId() const {
  return circleId_.isEmpty() ? Value::text(circle_.value(QStringLiteral("ID"))) : circleId_;
}

// type_ must be set before this runs, since the page title is chosen here and not updated later.
void SendShuoShuoViewController::viewDidLoad() {
  ImageViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeNone);
  setTitle(type_ == 1 ? QStringLiteral("发布公告") : QStringLiteral("发布帖子"));
  table_ = new ui::TableView(ui::TableView::Style::Plain, view());
  table_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
  table_->setTableFooterView(new QWidget);
  table_->setDataSource(this);
  table_->setDelegate(this);
}

// The form's list fills the page; its rows take their heights from its width.
void SendShuoShuoViewController::viewDidLayoutSubviews() {
  if (table_) table_->setGeometry(view()->rect());
}

// Call this before reading titleString_ or contentString_, and before something covers the form.
void SendShuoShuoViewController::endEditing() {
  // Losing the focus makes a title or text cell hand its text over.
  QWidget *focus = QApplication::focusWidget();
  // Only a focus inside this page is cleared; a field elsewhere in the window keeps its own.
  if (isViewLoaded() && focus && view()->isAncestorOf(focus)) focus->clearFocus();
}

// ---- table ----

int SendShuoShuoViewController::numberOfRowsInSection(ui::TableView *, int section) {
  // The first section holds title, text and pictures; the second holds a gap, the location row and
  // the publish button. A notice has no location row, so its button is row 1 and not row 2. The
  // height, cell and selection methods depend on this same order.
  if (section == 0) return 3;
  return type_ == 1 ? 2 : 3;
}

double SendShuoShuoViewController::heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  const double w = tableView->viewport()->width();
  if (indexPath.section == 0) {
    if (indexPath.row == 0) return SendShuoShuoTitleCellTableViewCell::cellHeight(w);
    if (indexPath.row == 1) return SendShuoShuoContentCell::cellHeight(w);
    return SendShuoShuoScrollCell::cellHeight(w);
  }
  if (indexPath.row == 0) return SendShuoShuoSepaCell::cellHeight();
  // The type test must match the one in cellForRowAtIndexPath, or the button of a notice would get
  // the height of a location row.
  if (indexPath.row == 1 && type_ != 1) return SendShuoShuoLocationCell::cellHeight(w);
  return SendShuoShuoCell::cellHeight(w);
}

ui::TableViewCell *SendShuoShuoViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                     const ui::IndexPath &indexPath) {
  QPointer<SendShuoShuoViewController> self(this);
  if (indexPath.section == 0 && indexPath.row == 0) {
    auto *cell = static_cast<SendShuoShuoTitleCellTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(kPublishTitleCell));
    if (!cell) {
      cell = new SendShuoShuoTitleCellTableViewCell(ui::TableViewCell::CellStyle::Default, kPublishTitleCell);
      // Set once, when the cell is made; a reused cell keeps its block. The guarded pointer makes
      // the block harmless if the cell outlives the page.
      cell->setTitleStringBlock([self](const QString &t) {
        if (self) self->titleString_ = t;
      });
    }
    return cell;
  }
  if (indexPath.section == 0 && indexPath.row == 1) {
    auto *cell = static_cast<SendShuoShuoContentCell *>(tableView->dequeueReusableCellWithIdentifier(kPublishContentCell));
    if (!cell) {
      cell = new SendShuoShuoContentCell(ui::TableViewCell::CellStyle::Default, kPublishContentCell);
      cell->setContentStringBlock([self](const QString &t) {
        if (self) self->contentString_ = t;
      });
    }
    return cell;
  }
  if (indexPath.section == 0) {
    auto *cell = static_cast<SendShuoShuoScrollCell *>(tableView->dequeueReusableCellWithIdentifier(kPublishScrollCell));
    if (!cell) cell = new SendShuoShuoScrollCell(ui::TableViewCell::CellStyle::Default, kPublishScrollCell);
    cell->setDelegate(this);
    QVariantList pictures;
    for (const QImage &img : imagesArr_) pictures << QVariant::fromValue(img);
    // Filled on each hand-out and not just at creation, so a strip that was off screen while
    // imagesArr_ changed comes back up to date.
    cell->setImgsArr(pictures);
    return cell;
  }
  if (indexPath.row == 0) {
    ui::TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(kPublishSepaCell);
    return cell ? cell : new SendShuoShuoSepaCell(ui::TableViewCell::CellStyle::Default, kPublishSepaCell);
  }
  if (indexPath.row == 1 && type_ != 1) {
    auto *cell = static_cast<SendShuoShuoLocationCell *>(tableView->dequeueReusableCellWithIdentifier(kPublishLocationCell));
    if (!cell) cell = new SendShuoShuoLocationCell(ui::TableViewCell::CellStyle::Default, kPublishLocationCell);
    // A null string means no locating has ended yet, and the cell then keeps the title it has.
    if (!locationString_.isNull()) cell->setTitleString(locationString_);
    return cell;
  }
  auto *cell = static_cast<SendShuoShuoCell *>(tableView->dequeueReusableCellWithIdentifier(kPublishSendCell));
  if (!cell) cell = new SendShuoShuoCell(ui::TableViewCell::CellStyle::Default, kPublishSendCell);
  cell->setDelegate(this);
  return cell;
}

void SendShuoShuoViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
  // Also the way to retry: tapping the row after a failure starts locating again.
  if (type_ != 1 && indexPath.section == 1 && indexPath.row == 1) startLocating();
}

// Scrolling drops the focus, so the text typed so far is stored before its cell can leave the
// screen.
void SendShuoShuoViewController::scrollViewDidScroll(ui::TableView *) { endEditing(); }

// ---- pictures ----

void SendShuoShuoViewController::addImgButtonPressed() {
  endEditing();
  QPointer<SendShuoShuoViewController> self(this);
  presentPictureSourceSheet(QStringLiteral("图片"), QStringLiteral("返回"), [self] {
    if (!self) return;
    // pickImageFromCamera leaves the flag true, so without this reset an album pick after a camera
    // shot would be handled as a camera picture.
    self->fromCamera_ = false;
    // The limit depends on what is being published: notices and posts have their own maximum.
    self->showImageControlWith(self->type_ == 1 ? kMaxNoticePictures : kMaxPostPictures);
  });
}

void SendShuoShuoViewController::pickImageFromCamera() {
  fromCamera_ = true;
  // A forced log-off waits while the camera is up.
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(false);
  ImageViewController::pickImageFromCamera();
  // If the picker did not come up, no pick or cancel will follow it, so the hold on the log-off is
  // lifted right here.
  if (!imagePicker() || !imagePicker()->presentingViewController())
    LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
}

// Does not touch imagesArr_: the pick goes to the viewer first and counts once it is confirmed in
// yesButtonPressedWithImages.
void SendShuoShuoViewController::didFinishSelectedImages(const QVariantList &images) {
  ImageViewController::didFinishSelectedImages(images);
  QList<QImage> pictures;
  for (const QVariant &item : images) {
    const QImage img = MediaInfo::originalImage(item.toMap());
    // An entry that yields no image is dropped, so fewer pictures may arrive than were picked.
    if (!img.isNull()) pictures << img;
  }
  // The picker's full-size copies are not needed once the viewer has them.
  setSelectedImages(QVariantList());
  ui::Application::shared().setStatusBarHidden(true);
  if (fromCamera_) Preferences::standard().setBool(QStringLiteral("isShowPicker"), false);
  // With nothing to view no viewer opens that could bring the bars back later, so they are
  // restored now.
  if (pictures.isEmpty()) return showBars();
  // Album pictures are shown over the whole window, a camera picture over this page's view;
  // neither viewer offers deleting.
  openViewer(pictures, !fromCamera_, false);
}

void SendShuoShuoViewController::didCancelSelect() {
  ImageViewController::didCancelSelect();
  showBars();
}

// The tag is not used: whichever picture is tapped, the viewer gets the full list, this time with
// deleting allowed.
void SendShuoShuoViewController::imgButtonPressedWithTag(long) {
  if (imagesArr_.isEmpty()) return;
  openViewer(imagesArr_, false, true);
}

// The navigation bar hidden here comes back through showBars, so each way out of the viewer has to
// call it, as both of its button handlers do.
void SendShuoShuoViewController::openViewer(const QList<QImage> &images, bool onWindow, bool deletable) {
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(true);
  publishSetTabBarHidden(this, true);
  QVariantList list;
  for (const QImage &img : images) list << QVariant::fromValue(img);
  QWidget *host = onWindow && view()->window() ? view()->window() : view();
  viewer_ = ShowShowShow::initWithImages(list)->showOver(host, this, deletable);
}

void SendShuoShuoViewController::showBars() {
  ui::Application::shared().setStatusBarHidden(false);
  if (ui::NavigationController *nav = navigationController()) nav->setNavigationBarHidden(false);
}

// The confirmed list replaces imagesArr_ and is not added to it. After a viewer with deleting it
// may be shorter or empty, and firstRefusal then asks for a picture again.
void SendShuoShuoViewController::yesButtonPressedWithImages(const QVariantList &images) {
  QList<QImage> kept;
  for (const QVariant &v : images)
    if (v.canConvert<QImage>()) kept << v.value<QImage>();
  imagesArr_ = kept;
  if (table_) {
    // Updates the strip if its cell is at hand. A null result is fine, because
    // cellForRowAtIndexPath fills the strip from imagesArr_ when the row is next shown.
    if (auto *strip = qobject_cast<SendShuoShuoScrollCell *>(table_->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(2, 0)))) {
      QVariantList pictures;
      for (const QImage &img : imagesArr_) pictures << QVariant::fromValue(img);
      strip->setImgsArr(pictures);
    }
  }
  showBars();
}

// Leaves imagesArr_ as it was, so a new pick is discarded and deletions in the viewer do not
// count.
void SendShuoShuoViewController::noButtonPressed() { showBars(); }

// ---- locating ----

void SendShuoShuoViewController::startLocating() {
  endEditing();
  // Checked before anything starts: with the service off the member gets the alert and the row
  // keeps its text.
  if (!LocationManager::locationServicesEnabled()) {
    UIAlertViewShow::showAlertWithMessage(QStringLiteral("定位服务未打开，请前往设置-隐私-定位服务中打开"));
    return;
  }
  const std::optional<DeviceLocation> fix = LocationStart::start(locationManager_, nullptr);
  // Made on first use and kept for retries; as its parent, this page deletes it.
  if (!geocoder_) geocoder_ = new LocationGeocoder(this);
  QPointer<SendShuoShuoViewController> self(this);
  // Without a fix the geocoder answers with an error: the row offers a retry.
  geocoder_->reverseGeocodeLocation(fix, [self](const QList<Placemark> &marks, int error) {
    if (self) self->geocoded(marks, error);
  });
}

// An error puts the failure text into the row. A reply without an error but with no usable place
// changes nothing, so the row is written again with what it said before.
void SendShuoShuoViewController::geocoded(const QList<Placemark> &placemarks, int error) {
  if (error != LocationGeocoder::kErrorNone) {
    locationString_ = kLocateFailed;
  } else if (!placemarks.isEmpty()) {
    const Placemark &p = placemarks.first();
    // Province and district must have text, but the city need only be non-null: an empty city is
    // accepted and the address is then just province and district joined.
    if (!p.administrativeArea.isEmpty() && !p.locality.isNull() && !p.subLocality.isEmpty()) {
      locationString_ = p.administrativeArea + p.locality + p.subLocality;
      province_ = p.administrativeArea;
      city_ = p.locality;
      area_ = p.subLocality;
    }
  }
  showLocation();
}

void SendShuoShuoViewController::showLocation() {
  // In a notice this row is the publish button, and qobject_cast then gives null, so nothing is
  // written.
  if (!table_) return;
  if (auto *cell = qobject_cast<SendShuoShuoLocationCell *>(table_->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(1, 1))))
    cell->setTitleString(locationString_);
}

// ---- publishing ----

QString SendShuoShuoViewController::firstRefusal() const {
  // Checks run title, text, pictures, and the first failure is the one shown. size() counts UTF-16
  // units: 20 pass and 21 are refused, and a character outside the basic plane, such as most
  // emoji, counts as two.
  if (titleString_.size() > 20) return QStringLiteral("标题不能超过20字");
  if (isBlankText(titleString_)) return QStringLiteral("请输入标题");
  if (publishEdgeIsSpace(titleString_)) return QStringLiteral("标题首尾不能为空格");
  if (contentString_.size() > 1500) return QStringLiteral("文字内容不能超过1500字");
  if (isBlankText(contentString_)) return QStringLiteral("请输入内容");
  if (publishEdgeIsSpace(contentString_)) return QStringLiteral("文字内容首尾不能为空格");
  // Applies to notices as well as posts, since both go through this check.
  if (imagesArr_.isEmpty()) return QStringLiteral("请至少选择一张图");
  return {};
}

void SendShuoShuoViewController::sendShuoShuoButtonPressed() {
  // Has to come first: a field that still has the focus has not handed over its text, and the
  // checks would judge the old one.
  endEditing();
  const QString refusal = firstRefusal();
  if (!refusal.isEmpty()) return showHint(refusal);
  if (type_ == 1) sendNotice();
  else sendPost();
}

QVariantMap SendShuoShuoViewController::postParameters() const {
  const QVariantMap me = SessionStore::userInfoRecord();
  // The failure text is meant for the row alone; here it is swapped for an empty address so that
  // it is not published as a place.
  const QString address = locationString_ == kLocateFailed ? QString() : locationString_;
  return {
      {QStringLiteral("fbz_ID"), Value::str(me.value(QStringLiteral("cruID")))},
      {QStringLiteral("fbz_Name"), Value::str(me.value(QStringLiteral("sName")))},
      {QStringLiteral("Content"), contentString_},
      {QStringLiteral("tType"), QStringLiteral("1")},
      {QStringLiteral("Imgs"), NSStringNow::imageStringFromImages(imagesArr_)},
      {QStringLiteral("Point"), QString()},
      {QStringLiteral("Addresss"), address.isNull() ? QString("") : address},
      {QStringLiteral("qxState"), QStringLiteral("5")},
      {QStringLiteral("tx_CRUIDs"), QString("")},
      {QStringLiteral("bf_CRUIDs"), QString("")},
      {QStringLiteral("bzk_CRUIDs"), QString("")},
      {QStringLiteral("Title"), titleString_},
      {QStringLiteral("yl2"), Value::str(circle_.value(QStringLiteral("ID")))},
      {QStringLiteral("yl3"), Value::str(circle_.value(QStringLiteral("qName")))},
      {QStringLiteral("yl9"), city_.isNull() ? QString("") : city_},
      {QStringLiteral("yl8"), area_.isNull() ? QString("") : area_},
      {QStringLiteral("yl0"), province_.isNull() ? QString("") : province_},
      {QStringLiteral("yl1"), QStringLiteral("2")},
  };
}

void SendShuoShuoViewController::sendPost() {
  ui::StatusHud::showBusyText(QStringLiteral("发表中..."));
  const QVariantMap parameters = postParameters();
  // Title, group id and circle id are copied because the reply may come after the page is gone,
  // and the announcement in the chat group is sent even then.
  const QString title = titleString_;
  const QString groupId = groupId_;
  const QVariant circleId = circle_.value(QStringLiteral("ID"));
  // Keeps a second tap from publishing twice; the reply enables the view again before looking at
  // the result.
  view()->setEnabled(false);
  QPointer<SendShuoShuoViewController> self(this);
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("API/AddSincerityring1"), parameters,
      [self, title, groupId, circleId](const QVariant &reply, const WebResponse &, const WebError &) {
        if (self) self->view()->setEnabled(true);
        const QVariantMap map = reply.toMap();
        // Accepted means a map with a "Result" of 1 or more. After anything else the page stays
        // open with its input, so the member can send again.
        const bool accepted = reply.typeId() == QMetaType::QVariantMap &&
                              Value::longLongValue(map.value(QStringLiteral("Result"))) >= 1;
        if (!accepted) {
          UIAlertViewShow::showAlertWithMessage(QStringLiteral("发布失败，请重试"));
          ui::StatusHud::hideStatus();
          return;
        }
        // The post stands whether or not the announcement gets through.
        if (!groupId.isEmpty())
          ImClient::shared().chatService().sendMessageAsync(
              CirclePostLinkExt::announcement(groupId, title, map.value(QStringLiteral("Tag")), circleId));
        // If the member has left this page, the hint appears on whichever page is current.
        if (self) self->showHint(QStringLiteral("发布成功"));
        else if (ui::ViewController *page = ui::ViewController::currentViewController())
          page->showHint(QStringLiteral("发布成功"));
        // Reached only for an accepted post, and whether or not this page still exists.
        LocationReporter::shared()->updateLocationWithType(QStringLiteral("3"));
        if (self) {
          if (ui::NavigationController *nav = self->navigationController()) nav->popViewController(true);
        } else {
          ui::StatusHud::hideStatus();
        }
      });
}

QVariantMap SendShuoShuoViewController::noticeParameters() const {
  // The pictures travel under "yl1" here, whereas a post carries them under "Imgs" and uses "yl1"
  // for something else, so the two parameter sets cannot be merged key by key.
  const QVariantMap me = SessionStore::userInfoRecord();
  return {
      {QStringLiteral("ID"), QStringLiteral("0")},
      {QStringLiteral("PublisherCode"), Value::str(me.value(QStringLiteral("sCode")))},
      {QStringLiteral("PublisherCRUID"), Value::str(me.value(QStringLiteral("cruID")))},
      {QStringLiteral("PublisherName"), Value::str(me.value(QStringLiteral("sName")))},
      {QStringLiteral("tType"), QStringLiteral("1")},
      {QStringLiteral("cID"), circleId()},
      {QStringLiteral("yl1"), NSStringNow::imageStringFromImages(imagesArr_)},
      {QStringLiteral("Title"), titleString_},
      {QStringLiteral("Content"), contentString_},
  };
}

void SendShuoShuoViewController::sendNotice() {
  ui::StatusHud::showBusyText(QStringLiteral("发表中..."));
  const QVariantMap parameters = noticeParameters();
  // Blocks a second tap as in sendPost, until the reply arrives.
  view()->setEnabled(false);
  QPointer<SendShuoShuoViewController> self(this);
  HTTPRequest()->requestWithURL(QStringLiteral("API/MyCircleNoticeAdd"), parameters, ApiRequestHandle::POST, QString(),
                                QString(), QString(), [self](const QVariant &reply, bool) {
                                  // Unlike for a post, nothing is left to do once the page is
                                  // gone: what follows concerns this page and the block it holds.
                                  if (!self) return;
                                  self->view()->setEnabled(true);
                                  // Exactly 1 is needed here, while a post is accepted from 1
                                  // upwards. Otherwise the page stays open with its input and can
                                  // be used again.
                                  if (Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) != 1) return;
                                  // Optional, hence the test. It runs before the pop, so the
                                  // listener has heard of the new notice by the time this page
                                  // closes.
                                  if (self->sendNoticeSuccessedBlock_) self->sendNoticeSuccessedBlock_(true);
                                  if (ui::NavigationController *nav = self->navigationController())
                                    nav->popViewController(true);
                                });
}
