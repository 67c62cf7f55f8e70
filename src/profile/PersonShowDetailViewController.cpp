/*
 * Shows one member, found by id, as a table of three sections: a header, post thumbnails and
 * information rows. Loading the page starts two independent requests, one for the record and one
 * for the posts; each good reply is stored in a field and the table is reloaded, so the cells read
 * only stored data. Taps in the cells and in the two pop-up windows come back here through
 * delegate interfaces and open other pages or start friend and report requests. Answers can arrive
 * after the user has left, so the callbacks hold the page in a QPointer and test it before
 * touching it.
 */
#include "PersonShowDetailViewController.h"

#include <QVBoxLayout>
#include <cmath>

#include "ApiHttpClient.h"
#include "ApiRequestHandle.h"
#include "BarButtonItem.h"
#include "BusinessCardViewController.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ChatSendHelper.h"
#include "ImageNamed.h"
#include "LoginManager.h"
#include "MessageReadManager.h"
#include "MyShowDetailViewController.h"
#include "MyVelquorViewController.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NotificationCenter.h"
#include "PageOpener.h"
#include "PersonalInformationCell.h"
#include "ProfileCompletionGate.h"
#include "ProfilePageKit.h"
#include "ReportRequest.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "UIAlertControllerShow.h"
#include "UIAlertViewShow.h"
#include "Value.h"

const QString PersonShowDetailViewController::kNotVerifiedHint = QStringLiteral("该用户还没有实名认证，不能查看");
const QString PersonShowDetailViewController::kCreditRefusedText = QStringLiteral("用户不允许别人查看他的Sundra信用");
const QString PersonShowDetailViewController::kCreditFailedHint = QStringLiteral("数据请求失败,请重试");
const QString PersonShowDetailViewController::kContactsFailedText = QStringLiteral("好友列表拉取失败,退出重试");
// Listeners match this name as text, so its spelling has to stay as it is.
const QString PersonShowDetailViewController::kDeletedNotification = QStringLiteral("didDeleteFreindsWithCRUID");

namespace {
// Row numbers in section 2, where row 0 is the title. They follow the order of
// ProfilePageKit::recordRows moved down by one: the card title is its entry 4 and so becomes row
// 5. A row added there before the card shifts all three.
constexpr int kRowBusinessCard = 5, kRowCredit = 6, kRowLevel = 7;
const char *const kHeaderCellId = "headerCell";
const char *const kTitleCellId = "headerTitleCell";
const char *const kShuoShuoCellId = "shuoShuoCell";
const char *const kInfoCellId = "personalInfoCell";

// Read from the session record at each call, so the page keeps no copy of the viewer's id. The
// result can be empty, which judgeIsMyself allows for.
QString ownMemberId() { return Value::text(SessionStore::userInfoRecord().value(QStringLiteral("cruID"))); }
}  // namespace

// The id has to be in place before viewDidLoad, which needs it for the menu test and the record
// request.
PersonShowDetailViewController *PersonShowDetailViewController::initWithUserCRUID(const QString &cruid) {
  auto *page = new PersonShowDetailViewController;
  page->cruID_ = cruid;
  return page;
}

PersonShowDetailViewController::PersonShowDetailViewController(QObject *parent) : BaseRootViewController(parent) {
  // The content starts below the navigation bar.
  setEdgesForExtendedLayout(EdgeBottom);
}

PersonShowDetailViewController::~PersonShowDetailViewController() {
  // The pop-up windows are top-level windows of their own.
  delete rightNavWindow_.data();
  // Deleting a null pointer does nothing, so a window that was never opened, or is already gone,
  // needs no test.
  delete reportWindow_.data();
}

ImChatService &PersonShowDetailViewController::chat() { return ChatSendHelper::chatService(); }

// initData goes before the requests because it resets detailMutArr_: run later, it could wipe rows
// that a reply had filled. A caller's setCanNotAddFriend must come before this method, as the menu
// button is decided here and not looked at again.
void PersonShowDetailViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("详细资料"));
  initNavegiton();
  initData();
  requestPersonInformation();
  requestShuoShuo();
  personalTable()->show();
}

void PersonShowDetailViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  // A page shown outside a tab bar controller has no bar to hide.
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
}

void PersonShowDetailViewController::initNavegiton() {
  // No menu on the viewer's own page, since adding, deleting or reporting oneself makes no sense.
  if (canNotAddFriend_ || judgeIsMyself()) return;
  QPointer<PersonShowDetailViewController> self(this);
  navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(
      QIcon(QPixmap::fromImage(ui::Image::named(QStringLiteral("sanheng")))), ui::BarButtonItem::Style::Plain, [self] {
        if (self) self->rightItemPressed();
      }));
}

void PersonShowDetailViewController::initData() {
  // One icon name for each row of section 2, with an empty one for the title row. The size of this
  // list is also the section's row count, so its 8 entries give 8 rows even before the record
  // arrives.
  imgArr_ = {QString(),           QStringLiteral("shoujihao"), QStringLiteral("zhengjian"),
             QStringLiteral("dizhi"), QStringLiteral("shijian"),  QStringLiteral("mingpian"),
             QStringLiteral("dengji"), QStringLiteral("wodexinyong")};
  // A single entry means that no record has arrived. The cells and the row taps both test for a
  // size above 1, and a record brings it to 8: this blank one and seven rows.
  detailMutArr_ = {QString()};
  reportArr_ = ReportRequest::reasons();
}

// Made by whichever caller comes first and then kept. The view is its parent and owns it; the
// QPointer turns null if the view is destroyed.
ui::TableView *PersonShowDetailViewController::personalTable() {
  if (!personalTable_) {
    personalTable_ = new ui::TableView(ui::TableView::Style::Plain, view());
    // The table fills the page below the bar, whatever size the page gets.
    auto *fill = new QVBoxLayout(view());
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(personalTable_);
    personalTable_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    personalTable_->setDataSource(this);
    personalTable_->setDelegate(this);
  }
  return personalTable_;
}

// ---- requests ----

void PersonShowDetailViewController::requestPersonInformation() {
  QPointer<PersonShowDetailViewController> self(this);
  HTTPRequest()->requestWithURL(QStringLiteral("API/GetUsersInfoByCRUID"), {{QStringLiteral("cruid"), cruID_}},
                                ApiRequestHandle::POST, QString(), QStringLiteral("请稍后"), QString(),
                                [self](const QVariant &reply, bool success) {
                                  // A failed or refused reply is dropped without a message. The
                                  // information rows then keep their icons but have no text, and
                                  // taps on them do nothing because detailMutArr_ still has one
                                  // entry.
                                  if (!self || !success || !Value::isMap(reply)) return;
                                  const QVariantMap map = reply.toMap();
                                  if (Value::longLongValue(map.value(QStringLiteral("Result"))) != 1) return;
                                  const QVariant data = map.value(QStringLiteral("Data"));
                                  if (!Value::isMap(data)) return;
                                  self->showRecord(data.toMap());
                                });
}

QString PersonShowDetailViewController::maskedPhone(const QString &phone) {
  return ProfilePageKit::maskedPhone(phone);
}

void PersonShowDetailViewController::showRecord(const QVariantMap &record) {
  // Kept whole, not just as rows: the header cell, the identity test, the credit check, the avatar
  // browser and the level page read it later.
  personalInfoDic_ = record;
  // Row 0 of the section is its title row.
  detailMutArr_ = QStringList{QString()} + ProfilePageKit::recordRows(record);
  personalTable()->reloadData();
}

// Works in two steps, because the posts query differs for friends and strangers: the contact list
// is fetched first, and the posts are requested from inside its answer.
void PersonShowDetailViewController::requestShuoShuo() {
  QPointer<PersonShowDetailViewController> self(this);
  chat().fetchContactsAsync([self](const ImContactList &contacts, const ImError &error) {
    if (!self) return;
    // Without the contacts the right query can't be chosen, so no posts are requested and the page
    // is closed from the alert's callback.
    if (error.isError()) {
      UIAlertControllerShow::showWithMessage(kContactsFailedText, self, [self] {
        if (self && self->navigationController()) self->navigationController()->popViewController(true);
      });
      return;
    }
    // Builds the viewer's id followed by the account of each contact. Own id 7 with contacts 8 and
    // 9 gives "7,8,9". The same pass finds out whether the shown member is one of them.
    const QString own = ownMemberId();
    QString ids = own;
    bool friendOfViewer = false;
    for (const ImContact &c : contacts) {
      ids += QLatin1Char(',') + c.account;
      if (c.account == self->cruID_) friendOfViewer = true;
    }
    QVariantMap para{{QStringLiteral("cruid"), own}, {QStringLiteral("PageIndex"), QStringLiteral("1")}};
    // For a friend, type 4 sends the whole list in ids and names the member in Friends: viewer 7
    // with contacts 8 and 9, looking at 9, sends ids "7,8,9" and Friends "9". For a stranger 5,
    // type 5 sends ids "5" and no Friends key.
    if (friendOfViewer) {
      para.insert(QStringLiteral("ids"), ids);
      para.insert(QStringLiteral("type"), QStringLiteral("4"));
      para.insert(QStringLiteral("Friends"), self->cruID_);
    } else {
      para.insert(QStringLiteral("ids"), self->cruID_);
      para.insert(QStringLiteral("type"), QStringLiteral("5"));
    }
    self->HTTPRequest()->requestWithURL(
        QStringLiteral("api/ViewData/GetSincerityRings_All"), para, ApiRequestHandle::POST, QString(), QString(),
        QString(), [self](const QVariant &reply, bool success) {
          if (!self || !success) return;
          const std::optional<QVariantList> posts = ProfilePageKit::postsOfReply(reply);
          // No value means the host refused, and the posts shown so far stay. An accepted but
          // empty list does replace them.
          if (!posts) return;
          self->shuoShuoArr_ = *posts;
          self->personalTable()->reloadData();
        });
  });
}

// ---- friend and self tests ----

bool PersonShowDetailViewController::isMyFriend() const {
  // An empty id must not match a contact whose account is empty too.
  if (cruID_.isEmpty()) return false;
  const ImContactList contacts = chat().contactList();
  for (const ImContact &c : contacts)
    if (c.account == cruID_) return true;
  return false;
}

// Without the test for an empty own id, a page with an empty member id would pass for the viewer's
// own when no id is stored in the session.
bool PersonShowDetailViewController::judgeIsMyself() const {
  const QString own = ownMemberId();
  return !own.isEmpty() && own == cruID_;
}

// ---- table ----

int PersonShowDetailViewController::numberOfSectionsInTableView(ui::TableView *) { return 3; }

// The header alone, then a title with one row of thumbnails, then the information rows with their
// title counted in.
int PersonShowDetailViewController::numberOfRowsInSection(ui::TableView *, int section) {
  return section == 0 ? 1 : section == 1 ? 2 : int(imgArr_.size());
}

double PersonShowDetailViewController::heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &p) {
  // For the list's own width: asked again when it changes. In whole pixels,
  // as the parts that fill the rows are: a list draws a row with a fraction
  // as a pixel less.
  const double w = tableView->viewport()->width();
  // Section 0 has to be tested first: its only row is also row 0, which in the other two sections
  // means the title row. Rounding takes a height of 87.5 to 88.
  const double h = p.section == 0   ? PersonalHeaderCell::cellHeight(w)
                   : p.row == 0     ? PersonalHeaderViewCell::cellHeight(w)
                   : p.section == 1 ? PersonalShuoShuoCell::cellHeight(w)
                                    : PersonalInformationCell::cellHeight(w);
  return std::round(h);
}

ui::TableViewCell *PersonShowDetailViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                         const ui::IndexPath &p) {
  using Style = ui::TableViewCell::CellStyle;
  if (p.section == 0) {
    // The cast gives null both when no cell is waiting for reuse and when the waiting one is of
    // another class; either way a new cell is made. The other branches work the same way.
    auto *cell = qobject_cast<PersonalHeaderCell *>(tableView->dequeueReusableCellWithIdentifier(kHeaderCellId));
    if (!cell) cell = PersonalHeaderCell::initWithStyle(Style::Default, QString::fromLatin1(kHeaderCellId));
    cell->setDelegate(this);
    cell->setPersonalDic(personalInfoDic_);
    // Both tests run again each time the header cell is filled, so a reload of the table is enough
    // to renew the header after a friend is deleted.
    cell->setIsMyFriend(isMyFriend());
    cell->setIsMyself(judgeIsMyself());
    if (donotShowChatButton_) cell->setDonotShowChatBtn(true);
    return cell;
  }
  if (p.row == 0) {
    auto *cell = qobject_cast<PersonalHeaderViewCell *>(tableView->dequeueReusableCellWithIdentifier(kTitleCellId));
    if (!cell) cell = new PersonalHeaderViewCell(Style::Default, QString::fromLatin1(kTitleCellId));
    cell->setHeaderLabelText(p.section == 1 ? QStringLiteral("实名动态") : QStringLiteral("个人信息"));
    return cell;
  }
  if (p.section == 1) {
    auto *cell = qobject_cast<PersonalShuoShuoCell *>(tableView->dequeueReusableCellWithIdentifier(kShuoShuoCellId));
    if (!cell) cell = PersonalShuoShuoCell::initWithStyle(Style::Default, QString::fromLatin1(kShuoShuoCellId), false);
    cell->setDelegate(this);
    cell->setWithAddShuoShuoBtn(false);
    cell->setShuoShuoArr(shuoShuoArr_);
    return cell;
  }
  auto *cell = qobject_cast<PersonalInformationCell *>(tableView->dequeueReusableCellWithIdentifier(kInfoCellId));
  if (!cell) cell = new PersonalInformationCell(Style::Default, QString::fromLatin1(kInfoCellId));
  // Both lists are indexed by the table's row number, title row included. Rows 5 to 7 get the look
  // of rows that open a page from the start, though their text and their taps wait for the record.
  ProfilePageKit::fillInfoCell(cell, imgArr_.value(p.row),
                               detailMutArr_.size() > 1 ? detailMutArr_.value(p.row) : QString(),
                               p.row >= kRowBusinessCard);
  return cell;
}

void PersonShowDetailViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &p) {
  // Comes before the tests, so that a row which opens nothing doesn't stay highlighted.
  tableView->deselectRowAtIndexPath(p, true);
  // The rows that open pages act once the record they open has arrived.
  if (p.section != 2 || detailMutArr_.size() <= 1) return;
  if (p.row == kRowBusinessCard) return openBusinessCard();
  if (p.row == kRowCredit) return checkCreditThenOpen();
  // The level page is built from the stored record itself and, unlike the card and credit rows,
  // asks for no identity test.
  if (p.row == kRowLevel && navigationController())
    navigationController()->pushViewController(MyShowDetailViewController::initWithUserInfo(personalInfoDic_), true);
}

// Joins the login manager's state with the shown member's "sex" field. It shows the hint itself,
// so callers just return on false.
bool PersonShowDetailViewController::mayOpenVerifiedPages() {
  // A null "sex" reads as 0: only -1 means no verified identity.
  if (!LoginManager::sharedManager()->isOver() ||
      Value::longLongValue(personalInfoDic_.value(QStringLiteral("sex"))) == -1) {
    showHint(kNotVerifiedHint);
    return false;
  }
  return true;
}

void PersonShowDetailViewController::openBusinessCard() {
  if (!mayOpenVerifiedPages() || !navigationController()) return;
  navigationController()->pushViewController(BusinessCardViewController::initWithCruID(cruID_), true);
}

// Goes from the cheap tests to the costly one: the identity test and the credit id are checked
// from stored data, and only then is the host asked whether the page may be opened.
void PersonShowDetailViewController::checkCreditThenOpen() {
  if (!mayOpenVerifiedPages()) return;
  const QString cuid = Value::text(personalInfoDic_.value(QStringLiteral("CUID")));
  // The host keeps the credit id of a member who hides his credit.
  if (cuid.isEmpty()) return UIAlertViewShow::showAlertWithMessage(kCreditRefusedText);
  ui::StatusHud::showBusyText(QStringLiteral("稍等..."));
  // The credit id is captured by value along with the page, so the page that opens is for the very
  // id the host was asked about, even if the record is replaced meanwhile.
  QPointer<PersonShowDetailViewController> self(this);
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("API/CheckIsUserVelquor"), QVariantMap{{QStringLiteral("cuid"), cuid}},
      [self, cuid](const QVariant &reply, const WebResponse &, const WebError &error) {
        // Hidden before the page is tested: the busy sign doesn't belong to the page and would
        // stay on the screen if the user had left.
        ui::StatusHud::hideStatus();
        if (!self) return;
        // A dropped connection is no permission: the page opens only after an answer.
        if (error.isError()) return self->showHint(kCreditFailedHint);
        // -18 is the host's refusal; it gets the same text as a missing credit id.
        if (Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) == -18)
          return UIAlertViewShow::showAlertWithMessage(kCreditRefusedText);
        if (self->navigationController())
          self->navigationController()->pushViewController(MyVelquorViewController::initWithCUID(cuid), true);
      });
}

// ---- header and thumbnails ----

void PersonShowDetailViewController::iconButtonPressedWithImgUrl(const QUrl &) {
  // The address handed in by the header is not used. The picture's path comes from the record's
  // "_yl2" and is joined to the API host.
  const QString big = Value::text(personalInfoDic_.value(QStringLiteral("_yl2")));
  MessageReadManager::defaultManager().showBrowserWithImages(QVariantList{HostConfig::apiHost() + big});
}

void PersonShowDetailViewController::chatButtonPressedWithData(const QVariantMap &record) {
  if (!navigationController()) return;
  // The page's own member: the record may not have come, or may have failed.
  pages::push(this, pages::Chat{.chatter = cruID_,
                                .type = pages::Chat::kMember,
                                .info = record,
                                .title = Value::text(record.value(QStringLiteral("yl3")))});
}

void PersonShowDetailViewController::seeAShuoShuoWithId(const QString &postId, bool isCircleFriendDynamic) {
  if (!ProfileCompletionGate::check(this) || !navigationController()) return;
  pages::push(this, pages::StatusDetail{.postId = postId,
                                        .type = isCircleFriendDynamic ? pages::StatusDetail::kEverybodysPost
                                                                      : pages::StatusDetail::kFriendsPost,
                                        .pl = false});
}

void PersonShowDetailViewController::seeAllShuoShuoButtonPressed() {
  if (!ProfileCompletionGate::check(this) || !navigationController()) return;
  // Needs only the page's own id, so the full feed can open even when the thumbnails failed to
  // load.
  pages::push(this, pages::StatusFeed{.type = pages::StatusFeed::kMemberFeed, .cruid = cruID_});
}

// ---- menu, friends and report ----

void PersonShowDetailViewController::rightItemPressed() {
  // The menu is built on the first press and kept. Reporting leaves it in place, while the friend
  // row discards it, so its first title can change from adding to deleting on a later press.
  if (!rightNavWindow_ && !judgeIsMyself()) {
    // The order of the titles is a contract with rightNavigationTableSelectedRow: row 0 adds or
    // deletes, row 1 reports.
    const QStringList titles = isMyFriend() ? QStringList{QStringLiteral("删除好友"), QStringLiteral("举报此人")}
                                            : QStringList{QStringLiteral("添加好友"), QStringLiteral("举报此人")};
    rightNavWindow_ = RightNavWindow::initWithFrame(view()->window()->rect(), {QString(), QString()}, titles, {});
    rightNavWindow_->setDelegate(this);
  }
  if (rightNavWindow_) rightNavWindow_->show();
}

void PersonShowDetailViewController::rightNavigationTableSelectedRow(int row) {
  if (row == 1) {
    // Built once and filled with the reasons at each showing. The chosen reason comes back through
    // selectedRow.
    if (!reportWindow_) {
      reportWindow_ = ActionWindow::initWithFrame(view()->window()->rect());
      reportWindow_->setDelegate(this);
      reportWindow_->setTitleString(QStringLiteral("请选择举报类型"));
      reportWindow_->setSelectedRow(100);
    }
    reportWindow_->showWithData(reportArr_);
    return;
  }
  if (row != 0) return;
  // The next menu is built from a fresh friend test.
  if (rightNavWindow_) rightNavWindow_->deleteLater();
  // deleteLater keeps the window alive while its own delegate call may still be running. Clearing
  // the pointer at once makes the next press build a new window.
  rightNavWindow_ = nullptr;
  // Tested again at the moment of choice, so the action follows the contacts as they are now, not
  // as they were when the titles were written.
  if (isMyFriend()) deleteFriend();
  else askToBeFriends();
}

// Nothing is sent until the member confirms, and the page may be gone by then or by the time the
// answer comes.
void PersonShowDetailViewController::deleteFriend() {
  QPointer<PersonShowDetailViewController> self(this);
  UIAlertControllerShow::showWithMessage(
      QStringLiteral("确定删除该好友？"), this,
      [self] {
        if (!self) return;
        // A copy of the id, because the notification below needs it even when the page no longer
        // exists.
        const QString id = self->cruID_;
        const QStringList form{QStringLiteral("contactRemove"), id};
        // Told again when the host removed him after the member was told it failed.
        chat().removeContact(
            id, true,
            [self, id, form](const ImError &error) {
              // ops_ is told of success and failure alike, with the same form that idFor was
              // given; a different form would break the link between a retry and its first try.
              if (self) self->ops_.answered(form, error);
              if (error.isError()) return UIAlertViewShow::showAlertWithMessage(QStringLiteral("删除失败"));
              // Posted even when the page is gone, so that listeners still learn of the deletion.
              // Only the hint and the reload need the page.
              NotificationCenter::defaultCenter().postNotificationName(kDeletedNotification, QVariant(id));
              if (self) {
                self->showHint(QStringLiteral("删除成功"));
                self->personalTable()->reloadData();
              }
            },
            self->ops_.idFor(form));
      },
      [] {});
}

void PersonShowDetailViewController::askToBeFriends() {
  // The first word keeps a friend request and a removal of the same member apart in ops_.
  const QStringList form{QStringLiteral("contactRequest"), cruID_};
  QPointer<PersonShowDetailViewController> self(this);
  chat().requestContact(
      cruID_, QString(),
      [self, form](const ImError &error) {
        if (self) self->ops_.answered(form, error);
        if (error.isError()) return UIAlertViewShow::showAlertWithMessage(QStringLiteral("发送请求失败"));
        // Success means only that the request was sent. The member is not a friend yet, so the
        // table is not reloaded.
        if (self) self->showHint(QStringLiteral("发送请求成功"));
      },
      ops_.idFor(form));
}

// Answers the report window, not the table, whose taps go to didSelectRowAtIndexPath.
void PersonShowDetailViewController::selectedRow(int row) {
  ReportRequest::sendFromActionWindow(HTTPRequest(), this, row, QStringLiteral("2"), cruID_);
}
