/*
 * Finds a member by phone or identity number and sends him a friend request. A search hides the
 * old result, posts the number, and passes the reply through handleSearchReply and checkThisPerson
 * to showWithDic, which fills the result widgets and sets cruID_. Sending first fetches the
 * contact list to rule out an existing friend, then asks the chat service, and leaves the page on
 * success. Callbacks hold the page through a QPointer, since it may be closed before an answer
 * comes.
 */
#include "AddPersonViewController.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "BarButtonItem.h"
#include "BlankText.h"
#include "ChatSendHelper.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "Manager.h"
#include "MyContactListViewController.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NetWorkingManager.h"
#include "PageOpener.h"
#include "RemoteImage.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "UIAlertViewShow.h"
#include "Value.h"

namespace {
constexpr int kMaxGreetingLength = 20;
const QString kWrongNumber = QStringLiteral("请输入正确的号码");
const QString kNotFound = QStringLiteral("没有找到该用户");
const QString kIncomplete = QStringLiteral("该用户未完善信息，不予显示");
const QString kAddPersonSendFailed = QStringLiteral("发送失败");

// The request did not reach the messaging host (or its answer did not come back).
bool addPersonNotSent(const ImError &e) {
  // Codes not listed count as an answer from the host, so a new code for a lost connection has to
  // be added here to get the "发送失败" title.
  switch (e.code()) {
    case ImError::ServerNotReachable:
    case ImError::Timeout:
    case ImError::ConnectionLost:
    case ImError::NotStarted:
    case ImError::NotLoggedIn: return true;
    default: return false;
  }
}

// A request that could not go is told under "发送失败"; a refusal of the host
// in the usual alert, in its words.
void showAddPersonError(const ImError &e) {
  if (addPersonNotSent(e)) UIAlertViewShow::showAlertWithMessage(e.description(), kAddPersonSendFailed);
  else UIAlertViewShow::showAlertWithMessage(e.description());
}

QString addPersonButtonStyle() {
  return QStringLiteral("QPushButton{background:rgb(12,176,50); color:white; border:none; border-radius:5px; font-size:15px;}"
                        "QPushButton:disabled{background:rgb(160,210,170);}");
}
}  // namespace

AddPersonViewController::AddPersonViewController(QObject *parent) : BaseRootViewController(parent) {
  setTitle(QStringLiteral("添加好友"));
  setHidesBottomBarWhenPushed(true);
  // The form starts below the navigation bar, not under it.
  setEdgesForExtendedLayout(EdgeBottom);
}

void AddPersonViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("添加好友"));
  QPointer<AddPersonViewController> self(this);
  navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(QStringLiteral("匹配通讯录"), ui::BarButtonItem::Style::Plain,
                                                                [self] {
                                                                  if (self) self->rightItemPressed();
                                                                },
                                                                this));
  QWidget *root = view();
  root->setStyleSheet(QStringLiteral("background:white;"));
  auto *number = new QLineEdit(root);
  number->setPlaceholderText(QStringLiteral("请输入手机号或身份证号"));
  number->setStyleSheet(QStringLiteral("border:1px solid #cccccc; border-radius:5px; padding:0 8px; font-size:15px;"));
  numberText_ = number;
  auto *sure = new QPushButton(QStringLiteral("查找"), root);
  sure->setStyleSheet(addPersonButtonStyle());
  sureButton_ = sure;

  auto *header = new QLabel(QStringLiteral("查找结果"), root);
  header->setStyleSheet(QStringLiteral("color:#666666; background:#f2f2f2; padding-left:15px; font-size:14px;"));
  resultButton_ = header;
  auto *avatar = new ui::ImageView(root);
  avatar->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
  avatar->setCornerRadius(40);
  avatar->setStyleSheet(QStringLiteral("border:2px solid rgba(128,128,128,0.4); border-radius:40px;"));
  avatar->setCursor(Qt::PointingHandCursor);
  // The avatar's releases reach eventFilter, which opens the member page; the filter on root below
  // serves to end editing.
  avatar->installEventFilter(this);
  userHeader_ = avatar;
  auto *name = new QLabel(root);
  name->setTextFormat(Qt::PlainText);
  name->setAlignment(Qt::AlignCenter);
  name->setStyleSheet(QStringLiteral("font-size:16px; color:#222222;"));
  userName_ = name;
  auto *greeting = new QLineEdit(root);
  greeting->setPlaceholderText(QStringLiteral("说点什么吧（不超过20字）"));
  greeting->setStyleSheet(QStringLiteral("border:1px solid #cccccc; border-radius:5px; padding:0 8px; font-size:14px;"));
  saySomething_ = greeting;
  auto *add = new QPushButton(QStringLiteral("发送好友申请"), root);
  add->setStyleSheet(addPersonButtonStyle());
  addButton_ = add;

  connect(sure, &QPushButton::clicked, this, [this] { sureButtonPressed(); });
  connect(add, &QPushButton::clicked, this, [this] { addButtonPressed(); });
  connect(number, &QLineEdit::returnPressed, this, [this] { sureButtonPressed(); });
  root->installEventFilter(this);
  // Must come after all the widgets are made: hide() tests only userHeader_ and then uses the
  // other four result widgets unchecked.
  hide();
}

void AddPersonViewController::viewDidLayoutSubviews() {
  // The search row and the found member across the page's width.
  const int w = view()->width();
  // At a width of 375 the field runs from 15 to 280 and the button from 290 to 360, leaving a gap
  // of 10 and a right margin of 15.
  numberText_->setGeometry(15, 20, w - 30 - 80, 40);
  sureButton_->setGeometry(w - 15 - 70, 20, 70, 40);
  resultButton_->setGeometry(0, 80, w, 30);
  userHeader_->setGeometry((w - 80) / 2, 125, 80, 80);
  userName_->setGeometry(15, 212, w - 30, 24);
  saySomething_->setGeometry(15, 250, w - 30, 40);
  addButton_->setGeometry(15, 305, w - 30, 44);
}

// The add button stands for the whole result, as showWithDic and hide() switch it together with
// the rest. isHidden reads its own flag, so the answer doesn't depend on the page being on screen.
bool AddPersonViewController::isShowingResult() const { return addButton_ && !addButton_->isHidden(); }

bool AddPersonViewController::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    // A touch anywhere ends editing; on the shown avatar it opens the member.
    if (QWidget *focus = view()->focusWidget()) focus->clearFocus();
    // The test on watched matters because root is filtered too: a release elsewhere, or one passed
    // up from the avatar, must not open the page.
    if (watched == userHeader_ && userHeader_->isEnabled() && !userHeader_->isHidden()) openMemberPage();
  }
  return BaseRootViewController::eventFilter(watched, event);
}

void AddPersonViewController::openMemberPage() {
  // hide() leaves cruID_ as it was, so after a new search starts it still names the member found
  // before. It is the hidden, disabled avatar that stops him from being opened then.
  if (cruID_.isEmpty()) return;
  pages::push(this, pages::MemberDetail{.cruid = cruID_});
}

void AddPersonViewController::rightItemPressed() {
  // Tested before the page is made: it has no parent, and without a navigation controller nothing
  // would take it over.
  if (!navigationController()) return;
  auto *page = new MyContactListViewController;
  page->setType(0);
  navigationController()->pushViewController(page, true);
}

void AddPersonViewController::sureButtonPressed() {
  if (QWidget *focus = view()->focusWidget()) focus->clearFocus();
  hide();
  // A pasted number often brings a line break or blanks along.
  const QString text = numberText_ ? numberText_->text().trimmed() : QString();
  QVariantMap params;
  bool phoneSearch = false;
  // The phone test comes first, so a text passing both tests is sent as a phone number.
  // phoneSearch goes along with the request because the reply is worded differently for the two
  // kinds.
  if (Manager::validateMobile(text)) {
    params.insert(QStringLiteral("phone"), text);
    phoneSearch = true;
  } else if (Manager::validateIdentityCard(text)) {
    params.insert(QStringLiteral("code"), text);
  } else {
    UIAlertViewShow::showAlertWithMessage(kWrongNumber);
    return;
  }
  // Only the newest search may touch the page. If search 2 starts while 1 is out, the reply to 1
  // finds searchSerial_ at 2 and is dropped, which also leaves the busy text up for search 2.
  const quint64 serial = ++searchSerial_;
  ui::StatusHud::showBusyText(QStringLiteral("正在查找..."));
  QPointer<AddPersonViewController> self(this);
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + QStringLiteral("mobile/InstantMessaging/AddFriends"), params,
      [self, serial, phoneSearch](const QVariant &reply) {
        if (!self || serial != self->searchSerial_) return;
        self->handleSearchReply(reply.toMap(), phoneSearch);
      },
      [self, serial](const WebError &) {
        if (!self || serial != self->searchSerial_) return;
        ui::StatusHud::hideStatus();
        UIAlertViewShow::showAlertWithMessage(QStringLiteral("网络异常"));
      },
      NetWorkingManager::NotJson::Failure);
}

// Chooses a message for everything but a usable record; an empty message means found. Only
// "Result" 1 can leave it empty, and then the record has a non-empty cruID, which showWithDic and
// the request rely on. A missing name stops a phone search but not an identity search.
void AddPersonViewController::handleSearchReply(const QVariantMap &reply, bool phoneSearch) {
  const qint64 result = Value::longLongValue(reply.value(QStringLiteral("Result")));
  const QVariant data = reply.value(QStringLiteral("Data"));
  const QVariantMap record = data.toMap();
  const bool isRecord = data.typeId() == QMetaType::QVariantMap;
  const bool nullName = isRecord && (Value::isNull(record.value(QStringLiteral("yl3"))) ||
                                     !record.contains(QStringLiteral("yl3")));
  QString message;
  if (result == 1) {
    if (!isRecord || Value::text(record.value(QStringLiteral("cruID"))).isEmpty()) message = kNotFound;
    else if (phoneSearch && nullName) message = kIncomplete;
  } else if (result == -19) {
    message = phoneSearch ? QStringLiteral("该用户禁止别人搜索到他") : kWrongNumber;
  } else if (result == -6) {
    message = kNotFound;
  } else {
    // For a phone search, a record without a name outweighs an unknown result: "Result" 0 with
    // "Data" {cruID: 5} gives kIncomplete, and the same without "Data" gives kWrongNumber.
    message = phoneSearch && nullName && isRecord ? kIncomplete : kWrongNumber;
  }
  if (!message.isEmpty()) {
    ui::StatusHud::hideStatus();
    UIAlertViewShow::showAlertWithMessage(message);
    return;
  }
  checkThisPerson(record);
}

void AddPersonViewController::checkThisPerson(const QVariantMap &record) {
  // A messaging account is made by its own member only (the host makes it when
  // he registers): a search never registers one for him with the searcher's
  // session, whatever "HXstate" says. A request to a member still without one
  // is refused when it is sent, with the host's reason.
  ui::StatusHud::hideStatus();
  userInfo_ = record;
  showWithDic(record);
}

void AddPersonViewController::showWithDic(const QVariantMap &record) {
  cruID_ = Value::text(record.value(QStringLiteral("cruID")));
  // Undoes the disabling in hide(), without which eventFilter would ignore a touch on the avatar.
  userHeader_->setEnabled(true);
  saySomething_->clear();
  saySomething_->show();
  resultButton_->show();
  const QImage placeholder = ui::Image::named(QStringLiteral("moren"));
  const QString head = Value::text(record.value(QStringLiteral("yl2")));
  if (head.isEmpty()) {
    // A picture still loading for the member found before could otherwise replace this one's
    // placeholder.
    RemoteImage::cancel(userHeader_);
    userHeader_->setImage(placeholder);
  } else {
    RemoteImage::setImage(userHeader_, HostConfig::apiHost() + head, placeholder);
  }
  userHeader_->show();
  userName_->setText(Value::text(record.value(QStringLiteral("yl3"))));
  userName_->show();
  addButton_->show();
}

void AddPersonViewController::hide() {
  // Before viewDidLoad there are no widgets to hide.
  if (!userHeader_) return;
  userHeader_->setEnabled(false);
  for (QWidget *w : {static_cast<QWidget *>(saySomething_), static_cast<QWidget *>(resultButton_),
                     static_cast<QWidget *>(userHeader_), static_cast<QWidget *>(userName_),
                     static_cast<QWidget *>(addButton_)})
    w->hide();
}

// Checks what can be told locally, then fetches the contacts, then sends. The add button is off
// from the start of the fetch, so each way out of the callbacks has to turn it on again: fetch
// failure, already a friend, and the request's answer.
void AddPersonViewController::addButtonPressed() {
  if (QWidget *focus = view()->focusWidget()) focus->clearFocus();
  if (cruID_.isEmpty()) return showHint(QStringLiteral("发送好友申请失败,请稍后重试"));
  if (cruID_ == SessionStore::memberId()) return showHint(QStringLiteral("不能添加自己为好友"));
  QString greeting = saySomething_->text();
  // size() counts UTF-16 units, so an emoji outside the basic plane takes two of the 20. The
  // length is tested before blanks are dropped: 21 spaces are too long, 20 are sent as no
  // greeting.
  if (greeting.size() > kMaxGreetingLength) return showHint(QStringLiteral("字数不要超过20字噢"));
  // Blanks say nothing: the request goes without a greeting.
  if (isBlankText(greeting)) greeting.clear();
  addButton_->setEnabled(false);
  // Copied because the search button stays usable during the fetch: another search may change
  // cruID_, and the request must still go to the member shown at the tap.
  const QString target = cruID_;
  QPointer<AddPersonViewController> self(this);
  ImChatService *chat = &ChatSendHelper::chatService();
  chat->fetchContactsAsync([self, chat, target, greeting](const ImContactList &contacts, const ImError &fetchError) {
    if (!self) return;
    // Offline: said now, not after a second wait for a request that cannot go.
    if (fetchError.isError()) {
      self->addButton_->setEnabled(true);
      return UIAlertViewShow::showAlertWithMessage(fetchError.description(), kAddPersonSendFailed);
    }
    for (const ImContact &c : contacts) {
      // Contact accounts and cruID_ are compared as texts; a match means he is a friend already
      // and no request is sent.
      if (c.account != target) continue;
      self->addButton_->setEnabled(true);
      return UIAlertViewShow::showAlertWithMessage(QStringLiteral("发送失败,对方已经是您的好友"));
    }
    // The button stays off until the request is answered: one request a tap.
    // Told again when the host took it after the member was told it failed.
    const QStringList form{QStringLiteral("contactRequest"), target, greeting};
    // ops_ is asked for an id by the form and later told the outcome under the same form, so both
    // calls need the identical list. A changed greeting makes a different form. idFor runs while
    // the arguments are built, before any answer can arrive.
    chat->requestContact(
        target, greeting,
        [self, form](const ImError &error) {
          if (!self) return;
          self->addButton_->setEnabled(true);
          // Comes before the error branch so that ops_ hears of failures as well as successes.
          self->ops_.answered(form, error);
          if (error.isError()) return showAddPersonError(error);
          self->showHint(QStringLiteral("发送成功，请耐心等待对方回应"));
          ui::NavigationController *nav = self->navigationController();
          // While the answer was awaited the member may have opened another page from here, such
          // as the avatar's; popping without this test would close that page instead.
          if (nav && nav->topViewController() == self) nav->popViewController(true);
        },
        self->ops_.idFor(form));
  });
}
