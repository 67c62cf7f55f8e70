/*
 * Shows the signed-in member's own page from two lists: a fixed header on top, and under it a row
 * of status posts followed by the rows of his record. Two requests fill it, one for the record and
 * one for the posts; each stores its answer in a field and reloads both lists, whose cells read
 * those fields. Notices of login, log-off and changed posts start the requests again or close the
 * pages above. Taps lead to the other pages, many after a check by ProfileCompletionGate, and a
 * new avatar goes from the sheet through a preview to the upload.
 */
#include "MyInformationViewController.h"

#include <QEvent>
#include <cmath>

#include "ApiHttpClient.h"
#include "ApiRequestHandle.h"
#include "AvatarLookup.h"
#include "BusinessCardViewController.h"
#include "HostConfig.h"
#include "ImageView.h"
#include "LoginManager.h"
#include "MessageReadManager.h"
#include "MyDetailSettingViewController.h"
#include "MyShowDetailViewController.h"
#include "MyVelquorViewController.h"
#include "NSStringNow.h"
#include "NavBarTint.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "NetWorkingManager.h"
#include "NotificationCenter.h"
#include "OverlayHud.h"
#include "OverlayHudAdd.h"
#include "PageOpener.h"
#include "PersonalInformationCell.h"
#include "ProfileCompletionGate.h"
#include "ProfilePageKit.h"
#include "PullRefresh.h"
#include "RemoteImage.h"
#include "SessionStore.h"
#include "SignViewController.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "UIAlertViewShow.h"
#include "UIImageImageScaleSize.h"
#include "Value.h"

const QColor MyInformationViewController::kBarColor = QColor(12, 176, 50);

namespace {
// Row numbers in the second section of the lower list. They are also positions in imgArr_ and
// detailMutArr_, so a row added before them shifts all three.
constexpr int kMeRowBusinessCard = 4, kMeRowCredit = 5, kMeRowLevel = 6;
constexpr int kMeHeaderTableTag = 1000, kMeInfoTableTag = 1001;
const char *const kMeHeaderCellId = "headerCell";
const char *const kMeShuoShuoCellId = "shuoShuoCell";
const char *const kMeInfoCellId = "personalInfoCell";

// Reads the stored session record at each call and keeps no copy, so after another member signs in
// the next request already uses his values.
QVariant meOwnValue(const char *key) { return SessionStore::userInfoRecord().value(QString::fromLatin1(key)); }
QString meOwnMemberId() { return Value::text(meOwnValue("cruID")); }
}  // namespace

MyInformationViewController::MyInformationViewController(QObject *parent) : ImageViewController(parent) {
  setTitle(QStringLiteral("个人"));
}

void MyInformationViewController::viewDidLoad() {
  ImageViewController::viewDidLoad();
  QPointer<MyInformationViewController> self(this);
  NotificationCenter &center = NotificationCenter::defaultCenter();
  // Remembers whose pages may lie above this one; the login handler compares it with the member
  // who has just signed in.
  pagesMember_ = SessionStore::memberId();
  center.addObserver(this, QStringLiteral("login"), [self](const Notification &) {
    if (!self) return;
    // Another member signed in (after a forced log-off): the pages of the
    // one who left close, his settings and switches with them.
    if (SessionStore::memberId() != self->pagesMember_) self->closeOwnPages();
    // Updated after the comparison, as the test above needs the former member. A login of the same
    // member leaves the open pages alone and only asks for the data again.
    self->pagesMember_ = SessionStore::memberId();
    self->requestPersonInformation();
    self->requestShuoShuo();
  });
  center.addObserver(this, QStringLiteral("userDidLogOff"), [self](const Notification &) {
    if (self) self->closeOwnPages();
  });
  for (const QString &name : {QStringLiteral("didAddNewState"), QStringLiteral("didDeleteState")})
    center.addObserver(this, name, [self](const Notification &) {
      // Only the posts are asked for again, since a post added or deleted does not change the
      // record.
      if (self) self->requestShuoShuo();
    });
  // Searched for once and kept; the appear and disappear methods only switch it, and skip it if
  // nothing was found.
  if (navigationController()) navBarHairlineImageView_ = findHairlineImageViewUnder(navigationController()->navigationBar());
  setEdgesForExtendedLayout(EdgeTop);
  // Comes before the lists are made, because the number of record rows is the size of imgArr_.
  initData();
  requestPersonInformation();
  requestShuoShuo();
  personalHeaderTable()->show();
  personalTable()->show();
}

// Pops whatever lies above this page, without animation. Nothing happens when this page is already
// on top.
void MyInformationViewController::closeOwnPages() {
  ui::NavigationController *nav = navigationController();
  if (nav && nav->topViewController() != this) nav->popToViewController(this, false);
}

// Hides the navigation bar and its hairline so that the header can reach the top of the window.
// viewWillDisappear undoes these changes, because the bar is shared with the pages pushed from
// here; a change to one method needs its counterpart in the other.
void MyInformationViewController::viewWillAppear(bool animated) {
  ImageViewController::viewWillAppear(animated);
  if (ui::NavigationController *nav = navigationController()) {
    NavBarTint::setBarColor(nav->navigationBar(), Qt::transparent);
    nav->setNavigationBarHidden(true);
  }
  if (navBarHairlineImageView_) navBarHairlineImageView_->setHidden(true);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(false);
}

void MyInformationViewController::viewWillDisappear(bool animated) {
  ImageViewController::viewWillDisappear(animated);
  if (ui::NavigationController *nav = navigationController()) {
    NavBarTint::setBarColor(nav->navigationBar(), kBarColor);
    nav->setNavigationBarHidden(false);
  }
  if (navBarHairlineImageView_) navBarHairlineImageView_->setHidden(false);
}

// Goes through the children depth first and returns the first image view that is at most 1 high,
// or null. The height is the only mark it goes by, so it must run on the navigation bar and not on
// a wider tree.
QWidget *MyInformationViewController::findHairlineImageViewUnder(QWidget *view) {
  if (!view) return nullptr;
  if (qobject_cast<ui::ImageView *>(view) && view->height() <= 1) return view;
  for (QObject *child : view->children())
    if (auto *w = qobject_cast<QWidget *>(child))
      if (QWidget *hit = findHairlineImageViewUnder(w)) return hit;
  return nullptr;
}

void MyInformationViewController::initData() {
  imgArr_ = {QStringLiteral("shoujihao"), QStringLiteral("zhengjian"), QStringLiteral("dizhi"),
             QStringLiteral("shijian"),   QStringLiteral("mingpian"),  QStringLiteral("dengji"),
             QStringLiteral("wodexinyong")};
  // The signature is empty until showRecord takes it from the answer.
  signString_ = QString();
}

// The header starts under the status strip's 20 points, as high as the
// page's width asks; the record fills the rest of the page.
QRect MyInformationViewController::headerTableFrame() {
  const int w = view()->width();
  // The negative start pushes the first 20 points above the page's top edge, and infoTableFrame
  // counts from the resulting bottom edge.
  return QRect(0, -20, w, qRound(MyInfoHeaderCell::cellHeight(w)));
}

// Starts where the header ends. With a header 200 high the top is -20 + 200 = 180, and a page 640
// high leaves 640 - 1 - 180 = 459. In a window too low for the header the height is 0 and not
// negative.
QRect MyInformationViewController::infoTableFrame() {
  const QRect header = headerTableFrame();
  const int top = header.y() + header.height();
  return QRect(0, top, header.width(), qMax(0, view()->height() - 1 - top));
}

// The window's size is the member's: both lists follow it, and at a new
// width they measure their rows again, each row laying itself out for it.
// Nothing is filled again: the avatar just uploaded stays as it shows.
void MyInformationViewController::viewDidLayoutSubviews() {
  // Layout can come before viewDidLoad has made the lists. The fields are tested directly here,
  // since the getters would create them.
  if (!personalHeaderTable_ || !personalTable_) return;
  personalHeaderTable_->setGeometry(headerTableFrame());
  personalTable_->setGeometry(infoTableFrame());
}

// Makes the header list on first use. The data source methods tell the two lists apart by
// comparing with personalHeaderTable_, so the field is set before the list gets its data source.
ui::TableView *MyInformationViewController::personalHeaderTable() {
  if (!personalHeaderTable_) {
    personalHeaderTable_ = new ui::TableView(ui::TableView::Style::Plain, view());
    personalHeaderTable_->setProperty("tag", kMeHeaderTableTag);
    personalHeaderTable_->setGeometry(headerTableFrame());
    personalHeaderTable_->setScrollEnabled(false);
    personalHeaderTable_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    personalHeaderTable_->setDataSource(this);
    personalHeaderTable_->setDelegate(this);
  }
  return personalHeaderTable_;
}

ui::TableView *MyInformationViewController::personalTable() {
  if (!personalTable_) {
    personalTable_ = new ui::TableView(ui::TableView::Style::Plain, view());
    personalTable_->setProperty("tag", kMeInfoTableTag);
    personalTable_->setGeometry(infoTableFrame());
    personalTable_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    personalTable_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    personalTable_->setDataSource(this);
    personalTable_->setDelegate(this);
    QPointer<MyInformationViewController> self(this);
    // One pull starts both requests. Each of them ends the refresh sign when it answers, so the
    // sign goes with the first answer.
    PullRefresh::addPullDown(personalTable_, [self] {
      if (!self) return;
      self->requestPersonInformation();
      self->requestShuoShuo();
    });
  }
  return personalTable_;
}

// May be null when the list has no such cell at the moment, so callers test it before use.
MyInfoHeaderCell *MyInformationViewController::headerCell() {
  return qobject_cast<MyInfoHeaderCell *>(personalHeaderTable()->cellForRowAtIndexPath({0, 0}));
}

// Both lists are reloaded whichever request answered. Through the getters this also works if one
// of them has not been made yet.
void MyInformationViewController::reloadTables() {
  personalHeaderTable()->reloadData();
  personalTable()->reloadData();
}

// ---- requests ----

void MyInformationViewController::requestPersonInformation() {
  QPointer<MyInformationViewController> self(this);
  HTTPRequest()->requestWithURL(QStringLiteral("API/GetUsersInfoByCRUID"), {{QStringLiteral("cruid"), meOwnMemberId()}},
                                ApiRequestHandle::POST, QString(), QStringLiteral("请稍后"), QString(),
                                [self](const QVariant &reply, bool success) {
                                  if (!self) return;
                                  // Ended before the answer is looked at, or a failed request
                                  // would leave the sign turning.
                                  PullRefresh::endPullDown(self->personalTable());
                                  if (!success || !Value::isMap(reply)) return;
                                  const QVariantMap map = reply.toMap();
                                  // An answer with another result code changes nothing: the rows
                                  // keep the record shown last.
                                  if (Value::longLongValue(map.value(QStringLiteral("Result"))) != 1) return;
                                  const QVariant data = map.value(QStringLiteral("Data"));
                                  if (Value::isMap(data)) self->showRecord(data.toMap());
                                });
}

QString MyInformationViewController::maskedPhone(const QString &phone) { return ProfilePageKit::maskedPhone(phone); }

// The fields are set before the reload because the cells are filled from them: the header from the
// whole record, the rows from the list made out of it. The signature is kept apart as the starting
// text for the editor that signTapped opens.
void MyInformationViewController::showRecord(const QVariantMap &record) {
  personalInfoDic_ = record;
  detailMutArr_ = ProfilePageKit::recordRows(record);
  reloadTables();
  signString_ = Value::text(record.value(QStringLiteral("qm")));
}

// Asks for the first page of posts, with the member's own number both as the one asking and as the
// one asked about.
void MyInformationViewController::requestShuoShuo() {
  const QString own = meOwnMemberId();
  QPointer<MyInformationViewController> self(this);
  HTTPRequest()->requestWithURL(
      QStringLiteral("api/ViewData/GetSincerityRings_All"),
      {{QStringLiteral("ids"), own}, {QStringLiteral("cruid"), own}, {QStringLiteral("PageIndex"), QStringLiteral("1")},
       {QStringLiteral("type"), QStringLiteral("6")}},
      ApiRequestHandle::POST, QString(), QString(), QString(), [self](const QVariant &reply, bool success) {
        if (!self) return;
        PullRefresh::endPullDown(self->personalTable());
        if (!success) return;
        const std::optional<QVariantList> posts = ProfilePageKit::postsOfReply(reply);
        // No value means the reply could not be read as posts, and the old ones stay. An empty
        // list is a valid answer and clears the row.
        if (!posts) return;
        self->shuoShuoArr_ = *posts;
        self->reloadTables();
      });
}

// ---- tables ----

int MyInformationViewController::numberOfSectionsInTableView(ui::TableView *tableView) {
  // The lower list has two sections: 0 with the single row of posts, 1 with the record.
  return tableView == personalHeaderTable_ ? 1 : 2;
}

int MyInformationViewController::numberOfRowsInSection(ui::TableView *tableView, int section) {
  if (tableView == personalHeaderTable_ || section == 0) return 1;
  // Follows the icons and not the record, so all seven rows are there before the first answer.
  return int(imgArr_.size());
}

double MyInformationViewController::heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &p) {
  // Rows in whole pixels, as the parts that fill them (and the header's
  // list) are: a list draws a row with a fraction as a pixel less.
  if (tableView == personalHeaderTable_) return std::round(MyInfoHeaderCell::cellHeight(tableView->width()));
  // The viewport's width is what the rows really get, without the list's own frame or scroll bar.
  const double width = tableView->viewport()->width();
  return std::round(p.section == 0 ? PersonalShuoShuoCell::cellHeight(width) : PersonalInformationCell::cellHeight(width));
}

ui::TableViewCell *MyInformationViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                      const ui::IndexPath &p) {
  using Style = ui::TableViewCell::CellStyle;
  if (tableView == personalHeaderTable_) {
    auto *cell = qobject_cast<MyInfoHeaderCell *>(tableView->dequeueReusableCellWithIdentifier(kMeHeaderCellId));
    if (!cell) cell = MyInfoHeaderCell::initWithStyle(Style::Default, QString::fromLatin1(kMeHeaderCellId));
    cell->setDelegate(this);
    // Set on a reused cell as well as on a new one, as the record may have changed since the cell
    // was last shown.
    cell->setPersonalDic(personalInfoDic_);
    return cell;
  }
  if (p.section == 0) {
    auto *cell = qobject_cast<PersonalShuoShuoCell *>(tableView->dequeueReusableCellWithIdentifier(kMeShuoShuoCellId));
    if (!cell) cell = PersonalShuoShuoCell::initWithStyle(Style::Default, QString::fromLatin1(kMeShuoShuoCellId), true);
    cell->setWithAddShuoShuoBtn(true);
    cell->setBackgroundColor(QColor(239, 239, 239));
    cell->setDelegate(this);
    cell->setShuoShuoArr(shuoShuoArr_);
    return cell;
  }
  auto *cell = qobject_cast<PersonalInformationCell *>(tableView->dequeueReusableCellWithIdentifier(kMeInfoCellId));
  if (!cell) cell = new PersonalInformationCell(Style::Default, QString::fromLatin1(kMeInfoCellId));
  // Before the record arrives value() gives an empty entry for the row and not an error, so the
  // icon stands alone. The last argument is true for rows 4 to 6, the ones that open a page.
  ProfilePageKit::fillInfoCell(cell, imgArr_.value(p.row), detailMutArr_.value(p.row), p.row >= kMeRowBusinessCard);
  return cell;
}

void MyInformationViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &p) {
  tableView->deselectRowAtIndexPath(p, true);
  // The header table and the posts row have one row, so only row indexes 4-6 open pages.
  ui::NavigationController *nav = navigationController();
  if (p.row == kMeRowBusinessCard) {
    // The completeness check comes first, so it still takes place when there is no navigation
    // controller to push on.
    if (!ProfileCompletionGate::check(this) || !nav) return;
    nav->pushViewController(BusinessCardViewController::initWithCruID(meOwnMemberId()), true);
  } else if (p.row == kMeRowCredit) {
    if (!ProfileCompletionGate::check(this) || !nav) return;
    const QString cuid = Value::text(meOwnValue("CUID"));
    // The own credit page opens whatever the check answers, so it opens at
    // once, with its own loading sign, not after the check's round trip.
    ApiHttpClient::sharedClient()->POST(HostConfig::apiHost() + QStringLiteral("API/CheckIsUserVelquor"),
                                        QVariantMap{{QStringLiteral("cuid"), cuid}},
                                        [](const QVariant &, const WebResponse &, const WebError &) {});
    nav->pushViewController(MyVelquorViewController::initWithCUID(cuid), true);
  } else if (p.row == kMeRowLevel && nav) {
    nav->pushViewController(MyShowDetailViewController::initWithUserInfo(personalInfoDic_), true);
  }
}

// ---- header ----

void MyInformationViewController::iconButtonPressed() {
  if (!ProfileCompletionGate::check(this)) return;
  ProfilePageKit::presentAvatarSheet(this, {QStringLiteral("相机"), QStringLiteral("相册"), QStringLiteral("查看大图")},
                                     [this](int index) { actionSheetClickedButtonAtIndex(index); });
}

// Opens the editor with the signature known here. On success the editor hands the new text back,
// and it goes straight into the header's label and into signString_, so the next visit starts from
// it without loading the record again.
void MyInformationViewController::signTapped() {
  if (!ProfileCompletionGate::check(this) || !navigationController()) return;
  auto *editor = new SignViewController;
  editor->setSignString(signString_);
  QPointer<MyInformationViewController> self(this);
  editor->setUpdateSignSuccessed([self](const QString &signature) {
    if (!self) return;
    // The cell may not exist at that moment; the text is kept in the field below all the same.
    if (MyInfoHeaderCell *cell = self->headerCell()) cell->personalizedSignaturesLabel()->setText(signature);
    self->signString_ = signature;
  });
  navigationController()->pushViewController(editor, true);
}

void MyInformationViewController::settingButtonPressed() {
  // The settings page shows the tab bar again itself, in its viewWillDisappear.
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
  if (!navigationController()) return;
  auto *settings = new MyDetailSettingViewController;
  // The tab frame lays the bar out from the stack: the page asks for it hidden.
  settings->setHidesBottomBarWhenPushed(true);
  navigationController()->pushViewController(settings, true);
}

void MyInformationViewController::addAShuoShuoButtonPressed() {
  if (!ProfileCompletionGate::check(this) || !navigationController()) return;
  pages::push(this, pages::StatusPublish{.isAll = false, .publishType = pages::StatusPublish::kFriendsPost});
}

// Opens one post as the member's own; the second argument makes no difference here.
void MyInformationViewController::seeAShuoShuoWithId(const QString &postId, bool) {
  if (!ProfileCompletionGate::check(this) || !navigationController()) return;
  pages::push(this, pages::StatusDetail{.postId = postId, .type = pages::StatusDetail::kOwnPost, .pl = false});
}

void MyInformationViewController::seeAllShuoShuoButtonPressed() {
  if (!ProfileCompletionGate::check(this) || !navigationController()) return;
  pages::push(this, pages::StatusFeed{.type = pages::StatusFeed::kMemberFeed, .cruid = meOwnMemberId()});
}

// ---- avatar ----

void MyInformationViewController::actionSheetClickedButtonAtIndex(int index) {
  // The numbers follow the order of the titles given in iconButtonPressed: 0 camera, 1 album, 2
  // full size. Another index, such as that of a cancel entry, does nothing.
  if (index == 0) pickImageFromCamera();
  else if (index == 1) showImageControlWith(1);
  else if (index == 2) showFullSizeAvatar();
}

// Expects a path relative to the API host and puts the host in front, so a complete address must
// not be passed in.
void MyInformationViewController::openBrowserOn(const QString &path) {
  MessageReadManager::defaultManager().showBrowserWithImagesOnTarget(QVariantList{HostConfig::apiHost() + path}, this);
}

// Uses the path stored for this member if there is one, and otherwise asks the host for his record
// and takes "_yl2" from it. The path found is stored, so the next call needs no request.
void MyInformationViewController::showFullSizeAvatar() {
  const QString own = meOwnMemberId();
  const QString cached = NSStringNow::clearImgURLForCRUID(own);
  if (!cached.isEmpty()) return openBrowserOn(cached);
  QPointer<MyInformationViewController> self(this);
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + QStringLiteral("API/GetUsersInfoByCRUID"), {{QStringLiteral("cruid"), own}},
      [self, own](const QVariant &reply) {
        if (!self) return;
        // A reply of another shape turns into empty maps on the way down, so it ends as an empty
        // text and the hint, the same as a missing picture.
        const QString big = Value::text(reply.toMap().value(QStringLiteral("Data")).toMap().value(QStringLiteral("_yl2")));
        if (big.isEmpty()) return self->showHint(QStringLiteral("没有高清头像"));
        NSStringNow::saveUserClearImgURL(big, own);
        self->openBrowserOn(big);
      },
      [self](const WebError &) {
        if (self) self->showHint(QStringLiteral("网络错误"));
      });
}

// The chosen pictures go to a preview first. Nothing is uploaded until the member confirms there,
// which comes back through yesButtonPressedWithImage.
void MyInformationViewController::didFinishSelectedImages(const QVariantList &images) {
  ImageViewController::didFinishSelectedImages(images);
  ProfilePageKit::showAvatarPreview(this, this, images, preview_);
}

void MyInformationViewController::yesButtonPressedWithImage(const QVariant &first) {
  // A value that holds no QImage converts to a null image, and the upload is then left out.
  const QImage picture = first.value<QImage>();
  if (!picture.isNull()) uploadAvatar(picture);
}

// Scales the picture, sends it as base64 text and waits for the host's verdict under an overlay.
// The header changes only after the host has accepted the picture, so a refusal leaves the old
// avatar in place.
void MyInformationViewController::uploadAvatar(const QImage &picture) {
  QWidget *window = view()->window();
  OverlayHudAdd::showMessag(QStringLiteral("头像正在识别中..."), window);
  const QImage square = UIImageImageScaleSize::imageCompressForSizeImage(picture, QSizeF(kAvatarSide, kAvatarSide));
  const QVariantMap para{{QStringLiteral("base64"), NSStringNow::imageStringFromImages({square})},
                         {QStringLiteral("SUID"), Value::str(meOwnValue("SUID"))}};
  QPointer<MyInformationViewController> self(this);
  // The overlay lies on the window and not on the page, so it is guarded by a pointer of its own
  // and can be removed after the page has gone.
  QPointer<QWidget> hudWindow(window);
  // The base address ends in "/": the host is spoken to with the doubled slash.
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("/api/ViewData/UpdateUser"), para,
      [self, hudWindow, square](const QVariant &reply, const WebResponse &, const WebError &error) {
        if (!error.isError()) {
          const QVariantMap map = reply.toMap();
          const qint64 result = Value::longLongValue(map.value(QStringLiteral("Result")));
          switch (result) {
            case 1: {
              UIAlertViewShow::showAlertWithMessage(QStringLiteral("头像修改成功"));
              const QVariantMap data = map.value(QStringLiteral("Data")).toMap();
              const QString own = meOwnMemberId();
              // The large and the small picture are stored apart: this one is what
              // showFullSizeAvatar looks up, so it opens the new avatar without asking the host.
              NSStringNow::saveUserClearImgURL(data.value(QStringLiteral("BigImg")), own);
              NSStringNow::saveUserImgURL(data.value(QStringLiteral("filePath")), own);
              // Answers asked before the change name the old picture: the
              // header asks again the next time it is filled.
              AvatarLookup::forgetAnswers();
              // The file may be known under the same address from before, so its picture has to be
              // fetched again and not taken from what is already held.
              RemoteImage::askAgain(AvatarLookup::pictureUrl(Value::str(data.value(QStringLiteral("filePath")))).toString());
              // The stored paths above are updated even if the page is gone; only the icon needs
              // it. It takes the scaled picture at hand, so the new avatar shows without a
              // download.
              if (self)
                if (MyInfoHeaderCell *cell = self->headerCell())
                  cell->iconButton()->setIcon(QIcon(QPixmap::fromImage(square)));
              break;
            }
            // This code has a message of its own; the other refusals get theirs from
            // ProfilePageKit, chosen by the number.
            case -10: UIAlertViewShow::showAlertWithMessage(QStringLiteral("头像上传失败")); break;
            default: ProfilePageKit::alertAvatarRefusal(result); break;
          }
        }
        // Runs after success, refusal and failed requests alike. The loop goes on while hideOn
        // reports that it removed an overlay, so several on the same window all go.
        if (hudWindow)
          while (ui::OverlayHud::hideOn(hudWindow, true)) {
          }
      });
}
