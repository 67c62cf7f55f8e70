/*
 * Joins the phone numbers of the address book and the ids of the friend list into one match
 * request and shows the reply as a sectioned table. viewDidLoad starts both halves; whichever ends
 * last gets past the gate in requestFitContacts. handleWithData then fills the section keys and
 * the rows, two parallel lists that the table callbacks read. Taps in a cell arrive with its row
 * and section, and a success is recorded in that entry by setEntryFlag, which reloads just the one
 * row.
 */
#include "MyContactListViewController.h"

#include "AddressBook.h"
#include "AlertView.h"
#include "ApiRequestHandle.h"
#include "ChatSendHelper.h"
#include "Dispatch.h"
#include "FriendChoiceEntry.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "NavigationController.h"
#include "SessionStore.h"
#include "TableViewSectionIndex.h"
#include "UIAlertViewShow.h"
#include "Value.h"

namespace {
const QString kContactCellId = QStringLiteral("ContactCell");
const QString kNoMatchHint = QStringLiteral("手机联系人还没有合适的朋友哦!!!");
}  // namespace

MyContactListViewController::MyContactListViewController(QObject *parent) : BaseRootViewController(parent) {
  setHidesBottomBarWhenPushed(true);
}

MyContactListViewController::~MyContactListViewController() {
  // A table or composer still alive here must forget this object, or it could call back into a
  // destroyed page.
  if (contactTable_) {
    contactTable_->setDataSource(nullptr);
    contactTable_->setDelegate(nullptr);
  }
  if (composer_) composer_->setMessageComposeDelegate(nullptr);
}

// A number as people write it: blanks, "-", dots and brackets between the
// digits, and the country code as "+86", "0086" or "86" in front; what is
// left is the number itself.
QString MyContactListViewController::cleanedPhone(const QString &number) {
  QString phone;
  for (const QChar c : number.trimmed()) {
    if (c.isSpace() || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('(') || c == QLatin1Char(')'))
      continue;
    phone += c;
  }
  // The prefixes are tested after the separators are gone: "+86 130-0000-0000" has become
  // "+8613000000000" and leaves "13000000000". A bare "86" is cut only from 13 characters, so an
  // 11-digit number that happens to begin with 86 keeps its digits.
  if (phone.startsWith(QLatin1String("+86"))) phone = phone.mid(3);
  else if (phone.startsWith(QLatin1String("0086"))) phone = phone.mid(4);
  else if (phone.size() == 13 && phone.startsWith(QLatin1String("86"))) phone = phone.mid(2);
  if (phone.isEmpty() || phone.contains(QLatin1Char('#'))) return QString();
  for (const QChar c : phone)
    if (!c.isDigit()) return QString();
  if (phone.size() != 11 && phone.size() != 13) return QString();
  // Only the first 11 digits are compared, also for a 13-digit number: "12999999999" is dropped
  // and "13000000000" is kept. The digit check above makes the conversion meaningful.
  if (phone.left(11).toLongLong() < 13000000000LL) return QString();
  return phone;
}

QString MyContactListViewController::invitationText() {
  const QString name = Value::str(SessionStore::userInfoRecord().value(QStringLiteral("sName")));
  // The host is appended after arg() has run, so a percent sign in the address is not taken for a
  // placeholder.
  return QStringLiteral("%1邀请您加入Tessaly，开启诚信社交之旅！TessalyApp下载地址：").arg(name) + HostConfig::downloadHost();
}

void MyContactListViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("通讯录"));
  setEdgesForExtendedLayout(EdgeBottom);
  invitedRow_ = -1;
  invitedSection_ = -1;
  QWidget *root = view();
  root->setStyleSheet(QStringLiteral("background:white;"));
  auto *table = new ui::TableView(ui::TableView::Style::Plain, root);
  table->setBackgroundColor(Qt::white);
  table->registerCellFactory(kContactCellId, [] { return new ContactCell(kContactCellId); });
  table->setDataSource(this);
  table->setDelegate(this);
  contactTable_ = table;
  sectionIndex_ = new ui::TableViewSectionIndex(table);
  // These two calls may finish in either order. With access already granted, loadPerson reaches
  // the gate first and stops there, and requestFriendsList sends the request; after a prompt it is
  // the other way round.
  loadPerson();
  requestFriendsList();
}

void MyContactListViewController::viewDidLayoutSubviews() {
  // The list fills the page at every size.
  if (contactTable_) contactTable_->setGeometry(view()->rect());
}

void MyContactListViewController::loadPerson() {
  switch (AddressBook::authorizationStatus()) {
    case AddressBook::AuthorizationStatus::NotDetermined: {
      QPointer<MyContactListViewController> self(this);
      // The page may be closed while the prompt is open, so only a weak pointer is captured, and
      // it is tested on the main thread just before use.
      AddressBook::requestAccess(this, [self](bool) {
        // The answer may come on any thread; the lists live on the main one.
        Dispatch::mainAsync([self] {
          if (self) self->copyAddressBook();
        });
      });
      return;
    }
    case AddressBook::AuthorizationStatus::Authorized:
      copyAddressBook();
      return;
    // bookRead_ stays false on this path, so the friend list alone cannot get a request past the
    // gate.
    default:
      return;  // restricted or refused before: nothing is read, nothing sent
  }
}

void MyContactListViewController::copyAddressBook() {
  // A refusal at the prompt reads no people, and the match still goes out.
  QStringList phones;
  for (const AddressBook::Person &p : AddressBook::people()) {
    // Only a person's first number counts. Someone without numbers gives an empty string here,
    // which cleanedPhone returns as empty, and is dropped like one with an unusable number.
    const QString phone = cleanedPhone(p.phones.value(0));
    if (phone.isEmpty()) continue;
    // contactArr_ and phones grow together, so entry i of one belongs to number i of the other.
    // handleWithData relies on this when it fills in names; skipping a person in only one list
    // would shift the names after it.
    contactArr_ << PhoneContact{p.familyName + p.givenName, phone};
    phones << phone;
  }
  phonesStr_ = phones.join(QLatin1Char(','));
  bookRead_ = true;
  requestFitContacts();
}

void MyContactListViewController::requestFriendsList() {
  QStringList ids;
  for (const ImContact &c : ChatSendHelper::chatService().contactList()) ids << c.account;
  friendsIdStr_ = ids.join(QLatin1Char(','));
  // The flag means that the id string has been built, not that it holds any ids; an empty friend
  // list still lets the request go.
  friendsBuilt_ = true;
  requestFitContacts();
}

void MyContactListViewController::requestFitContacts() {
  // Called once from each half. The first call finds the other flag unset and returns; the second
  // sends. requestSent_ is not cleared after the reply, so a failed match is not repeated on the
  // same page.
  if (!bookRead_ || !friendsBuilt_ || requestSent_) return;
  requestSent_ = true;
  QPointer<MyContactListViewController> self(this);
  const QVariantMap params{{QStringLiteral("phones"), phonesStr_},
                           {QStringLiteral("ids"), friendsIdStr_},
                           {QStringLiteral("cruid"), SessionStore::memberId()}};
  HTTPRequest()->requestWithURL(QStringLiteral("api/ViewData/MachContacts_app"), params, ApiRequestHandle::POST,
                                QString(), QStringLiteral("请稍后"), QString(), [self](const QVariant &reply, bool ok) {
                                  // The reply can arrive after the page is gone.
                                  if (!self) return;
                                  const QVariantMap r = reply.toMap();
                                  const QVariant data = r.value(QStringLiteral("Data"));
                                  // Success needs the transport flag, a Result of 1 and a list in
                                  // Data. An empty list still counts as success and goes on to
                                  // handleWithData, which shows the same hint but leaves the table
                                  // visible.
                                  if (!ok || Value::longLongValue(r.value(QStringLiteral("Result"))) != 1 ||
                                      data.typeId() != QMetaType::QVariantList) {
                                    self->showHint(kNoMatchHint);
                                    if (self->contactTable_) self->contactTable_->hide();
                                    return;
                                  }
                                  self->handleWithData(data.toList());
                                });
}

void MyContactListViewController::handleWithData(const QVariantList &data) {
  QVariantList entries;
  for (qsizetype i = 0; i < data.size(); ++i) {
    QVariantMap e = data[i].toMap();
    const QString name = Value::text(e.value(QStringLiteral("Name")));
    // The pairing by index holds only if the reply keeps the order of the numbers sent: a nameless
    // entry 2 takes the name of contactArr_[2]. The size test covers a reply longer than the
    // address book list.
    if ((name.isEmpty() || name.contains(QStringLiteral("游客"))) && i < contactArr_.size())
      e.insert(QStringLiteral("Name"), contactArr_[i].name);
    e.insert(QStringLiteral("isAddToFriend"), 0);
    e.insert(QStringLiteral("isInvited"), 0);
    entries << e;
  }
  // An empty address book (or one without a usable number) says so, not a blank page.
  if (entries.isEmpty()) showHint(kNoMatchHint);
  // The names have to be filled in before this call, because the entries are sectioned by "Name".
  const FriendChoiceEntry::Sections sections = FriendChoiceEntry::section(entries, QStringLiteral("Name"));
  sectionHeadsKeys_ = sections.keys;
  contactDataSourceArr_ = sections.rows;
  // Keys and rows are both replaced before the reload, since the table asks for them through the
  // callbacks below.
  if (sectionIndex_) sectionIndex_->setTitles(sectionHeadsKeys_);
  if (contactTable_) contactTable_->reloadData();
}

int MyContactListViewController::numberOfSectionsInTableView(ui::TableView *) { return int(sectionHeadsKeys_.size()); }

int MyContactListViewController::numberOfRowsInSection(ui::TableView *, int section) {
  // value() gives an empty list for a section out of range, so the count is then 0.
  return int(contactDataSourceArr_.value(section).size());
}

QString MyContactListViewController::titleForHeaderInSection(ui::TableView *, int section) {
  return sectionHeadsKeys_.value(section);
}

double MyContactListViewController::heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &) {
  return ContactCell::cellHeight(tableView->viewport()->width());
}

double MyContactListViewController::heightForHeaderInSection(ui::TableView *, int) { return 22; }

ui::TableViewCell *MyContactListViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                      const ui::IndexPath &indexPath) {
  // The cast holds because the factory registered under this id in viewDidLoad makes ContactCell
  // objects.
  auto *cell = static_cast<ContactCell *>(tableView->dequeueReusableCellWithIdentifier(kContactCellId, indexPath));
  // A reused cell may have shown another entry, so its delegate, mode, position and data are all
  // set again.
  cell->setDelegate(this);
  cell->setType(type_);
  cell->setRow(indexPath.row);
  cell->setSection(indexPath.section);
  cell->setPersonDic(contactDataSourceArr_.value(indexPath.section).value(indexPath.row).toMap());
  return cell;
}

void MyContactListViewController::setEntryFlag(qint64 row, qint64 section, const QString &key) {
  // Row and section were noted when the tap came in and are used after an asynchronous answer, so
  // they are checked against the present lists.
  if (section < 0 || section >= contactDataSourceArr_.size() || row < 0 || row >= contactDataSourceArr_[section].size())
    return;
  // toMap() returns a copy; the changed map has to be put back into the row for the reload to show
  // it.
  QVariantMap e = contactDataSourceArr_[section][row].toMap();
  e.insert(key, 1);
  contactDataSourceArr_[section][row] = e;
  if (contactTable_)
    contactTable_->reloadRowsAtIndexPaths({ui::IndexPath{int(section), int(row)}}, ui::TableView::RowAnimation::Fade);
}

void MyContactListViewController::addToMyFriendWithCruid(const QString &cruid, qint64 row, qint64 section) {
  // A second tap while the request is under way sends nothing more.
  if (requesting_.contains(cruid)) return;
  requesting_.insert(cruid);
  // The form is the key under which ops_ knows this request: idFor() is asked with it on sending
  // and answered() gets the outcome with it, so both must receive the same list.
  const QStringList form{QStringLiteral("contactRequest"), cruid};
  QPointer<MyContactListViewController> self(this);
  // Told again when the host took it after the member was told it failed.
  ChatSendHelper::chatService().requestContact(
      cruid, QString(),
      [self, cruid, row, section, form](const ImError &error) {
        if (!self) return;
        // Released before the error test, so that a failed request can be tapped again.
        self->requesting_.remove(cruid);
        self->ops_.answered(form, error);
        if (error.isError()) return UIAlertViewShow::showAlertWithMessage(error.description());
        self->showHint(QStringLiteral("发送成功，请耐心等待对方回应"));
        // The row may have moved meanwhile only if the list was rebuilt; it is not.
        self->setEntryFlag(row, section, QStringLiteral("isAddToFriend"));
      },
      ops_.idFor(form));
}

void MyContactListViewController::inviteToUserWithPhone(const QString &phone, qint64 row, qint64 section) {
  invitedRow_ = row;
  invitedSection_ = section;
  if (!SmsComposer::canSendText()) {
    auto *alert = new ui::AlertView(QString(), QStringLiteral("设备不支持短信功能"), nullptr, QStringLiteral("确定"));
    alert->show();
    return;
  }
  if (composer_) return;  // one composer at a time
  auto *composer = new SmsComposer;
  composer->setRecipients({phone});
  composer->setBody(invitationText());
  composer->setMessageComposeDelegate(this);
  // composer_ is a QPointer and turns null when the composer is destroyed, which lets the next
  // invitation open a new one.
  composer_ = composer;
  presentViewController(composer, true);
}

void MyContactListViewController::messageComposeViewControllerDidFinishWithResult(SmsComposer *composer,
                                                                                   SmsComposer::Result result) {
  // Any result other than Sent leaves the entry unmarked; the remembered position is cleared below
  // in either case.
  if (result == SmsComposer::Result::Sent && invitedRow_ >= 0 && invitedSection_ >= 0) {
    showHint(QStringLiteral("邀请成功"));
    setEntryFlag(invitedRow_, invitedSection_, QStringLiteral("isInvited"));
  }
  invitedRow_ = -1;
  invitedSection_ = -1;
  // Detached before the dismissal, so the closing composer has no delegate left to report to.
  composer->setMessageComposeDelegate(nullptr);
  dismissViewController(true);
}

void MyContactListViewController::chooseFriendToLetterWithName(const QString &name, const QString &phone,
                                                               const QString &cruid) {
  // The choice is handed over at once and the page is popped half a second later. By then it may
  // be destroyed or out of its navigation controller, hence both tests in the delayed call.
  if (chooseFriendToLetterBlock_) chooseFriendToLetterBlock_(name, phone, cruid);
  QPointer<MyContactListViewController> self(this);
  Dispatch::after(0.5, [self] {
    if (self && self->navigationController()) self->navigationController()->popViewController(true);
  });
}
