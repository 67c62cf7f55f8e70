/*
 * Shows the people of a chat group or of a circle as person rows, and lets a group's owner add and
 * remove members. A circle is looked up once from its ids and keeps the order of the reply; a
 * group load carries a ticket from loads_, and takes() decides whether its answer may still set
 * the rows. dataSource_ holds the records the table reads, so it must change before the table is
 * told. Adding members fetches the group again, while a removal edits group_ and the rows in
 * place. Answers reach the page through a QPointer, as it may be gone by then.
 */
#include "GroupItemsViewController.h"


#include "ApiHttpClient.h"
#include "BarButtonItem.h"
#include "ChatSendHelper.h"
#include "CreateGroupChooseFriendsViewController.h"
#include "FriendChoiceEntry.h"
#include "FriendSummary.h"
#include "GroupPageKit.h"
#include "HanziInitials.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "NSStringNow.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NetWorkingManager.h"
#include "PageOpener.h"
#include "PersonTableViewCell.h"
#include "RemoteImage.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "Value.h"

// Nothing is asked of the host before viewDidLoad, where isCircle_ picks which of the two loads
// runs.
GroupItemsViewController *GroupItemsViewController::initWIthCruIDs(const QStringList &cruids) {
  auto *page = new GroupItemsViewController;
  page->setTitle(QStringLiteral("圈子成员"));
  page->isCircle_ = true;
  page->cruids_ = cruids;
  return page;
}

GroupItemsViewController *GroupItemsViewController::initWithGoup(const ImGroup &group) {
  auto *page = new GroupItemsViewController;
  page->setTitle(QStringLiteral("群组成员"));
  page->group_ = group;
  return page;
}

// A service given to setChatService wins over the shared one. The pointer is borrowed: nothing
// here deletes it, so it must outlive its use by the page.
ImChatService &GroupItemsViewController::chat() const { return chat_ ? *chat_ : ChatSendHelper::chatService(); }

// isOwner_ also decides in canEditRowAtIndexPath whether rows can be deleted, so the button and
// the right to remove change together.
void GroupItemsViewController::setIsOwner(bool owner) {
  isOwner_ = owner;
  if (owner)
    navigationItem()->setRightBarButtonItem(
        new ui::BarButtonItem(ui::BarButtonItem::SystemItem::Add, [this]() { addMembers(); }, this));
  else
    navigationItem()->setRightBarButtonItem(nullptr);
}

void GroupItemsViewController::viewDidLayoutSubviews() {
  // The list fills the page at every size.
  if (tableVIew_) tableVIew_->setGeometry(view()->rect());
}

void GroupItemsViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeNone);
  setHidesBottomBarWhenPushed(true);
  navigationItem()->setBackBarButtonItem(new ui::BarButtonItem(QString("")));
  tableVIew_ = GroupPageKit::fillingTable(this, this, this);
  if (isCircle_) loadCircle();
  else loadGroup(loads_.leave());
}

// The busy text of a load still out would otherwise stay up over the next page.
void GroupItemsViewController::viewWillDisappear(bool animated) {
  BaseRootViewController::viewWillDisappear(animated);
  ui::StatusHud::hideStatus();
}

void GroupItemsViewController::loadCircle() {
  // No ids, no members to look up: the host would be asked for an empty list.
  if (cruids_.isEmpty()) return;
  QPointer<GroupItemsViewController> self(this);
  FriendSummary::fetchRoster(cruids_, [self](const QVariantList &summaries, bool ok) {
    if (!self || !ok || summaries.isEmpty()) return;
    self->dataSource_ = summaries;
    if (self->tableVIew_) self->tableVIew_->reloadData();
    ui::StatusHud::hideStatus();
  });
}

// The ticket is either fresh from viewDidLoad or one that reloadGroup already landed once for the
// group itself; its two requests count as one load.
void GroupItemsViewController::loadGroup(quint64 ticket) {
  // The rows shown stay (and take the member's taps) until the answer.
  if (group_.memberAccounts.isEmpty()) {
    dataSource_.clear();
    if (tableVIew_) tableVIew_->reloadData();
    return;
  }
  ui::StatusHud::showBusyText(QStringLiteral("加载中..."));
  // Accounts "a", "b" and "c" go out as ids "a,b,c" in a single request.
  const QVariantMap parameters{{QStringLiteral("ids"), group_.memberAccounts.join(QLatin1Char(','))},
                               {QStringLiteral("phone"), QStringLiteral("1")}};
  QPointer<GroupItemsViewController> self(this);
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("mobile/InstantMessaging/GetImListByIMIDStr"), parameters,
      [self, ticket](const QVariant &reply, const WebResponse &, const WebError &error) {
        // Hidden before the checks, so the busy text goes even when the page is gone or the answer
        // is dropped.
        ui::StatusHud::hideStatus();
        if (!self || !self->takes(ticket)) return;
        // After an error, or a reply that is not a list, records stays empty and the rows are
        // cleared.
        QVariantList records;
        if (!error.isError() && Value::isList(reply))
          for (const QVariant &v : reply.toList())
            if (Value::isMap(v)) records << v;
        // By the initials of the name, then the id as text.
        QStringList keys;
        // keys[i] belongs to records[i], and order() gives back positions, not records: for 2, 0,
        // 1 the rows become records[2], records[0], records[1].
        for (const QVariant &v : records)
          keys << InitialsKey::make(Value::text(v.toMap().value(QStringLiteral("yl3"))), FriendSummary::cruID(v.toMap()));
        self->dataSource_.clear();
        for (int i : InitialsKey::order(keys)) self->dataSource_ << records[i];
        if (self->tableVIew_) self->tableVIew_->reloadData();
      });
}

void GroupItemsViewController::reloadGroup() {
  // The chooser added members on the host: the group as it is now shows them.
  const quint64 ticket = loads_.leave();
  QPointer<GroupItemsViewController> self(this);
  chat().fetchGroupInfoAsync(group_.groupId, [self, ticket](const ImGroup &group, const ImError &error) {
    if (!self || !self->takes(ticket)) return;
    // On an error the old group_ stays and its members are loaded all the same. The ticket is
    // passed on, so a removal answered between the two requests is still noticed.
    if (!error.isError()) self->group_ = group;
    self->loadGroup(ticket);
  });
}

// On LoadAgain a new load with its own ticket has already been started, so a caller that gets
// false must just return.
bool GroupItemsViewController::takes(quint64 ticket) {
  switch (loads_.land(ticket)) {
    case ListLoads::Answer::Take:
      return true;
    case ListLoads::Answer::LoadAgain:
      reloadGroup();
      return false;
    case ListLoads::Answer::Drop:
      return false;
  }
  return false;
}

void GroupItemsViewController::addMembers() {
  auto *chooser = new CreateGroupChooseFriendsViewController;
  chooser->setGroup(group_);
  chooser->setType(CreateGroupChooseFriendsViewController::AddToGroup);
  if (chat_) chooser->setChatService(chat_);
  QPointer<GroupItemsViewController> self(this);
  chooser->setAddFriendsToGroupSuccessedBlock([self](bool) {
    if (self) self->reloadGroup();
  });
  if (navigationController()) navigationController()->pushViewController(chooser, true);
}

int GroupItemsViewController::numberOfRowsInSection(ui::TableView *, int) { return int(dataSource_.size()); }

double GroupItemsViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) { return 60; }

ui::TableViewCell *GroupItemsViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                 const ui::IndexPath &indexPath) {
  // Cells are reused, so the parts below are set for every record, blank ones too; a value left
  // out would show the former member's.
  auto *cell = qobject_cast<PersonTableViewCell *>(
      tableView->dequeueReusableCellWithIdentifier(QStringLiteral("GroupItemsTableViewCell")));
  if (!cell) cell = PersonTableViewCell::initWithStyle(ui::TableViewCell::CellStyle::Default, QStringLiteral("GroupItemsTableViewCell"));
  const QVariantMap record = dataSource_.value(indexPath.row).toMap();
  const QString cruID = FriendSummary::cruID(record);
  cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
  cell->setBackgroundColor(Qt::white);
  cell->nameLabel()->setText(Value::text(record.value(QStringLiteral("yl3"))));
  cell->setHeaderBorder(2, QColor::fromRgbF(0.5, 0.5, 0.5, 0.4));
  const QString head = Value::text(record.value(QStringLiteral("HeadImg")));
  if (head.isEmpty()) {
    // A download begun for the row this cell showed before could otherwise land later and cover
    // the default picture.
    RemoteImage::cancel(cell->headerView());
    cell->headerView()->setImage(ui::Image::named(QStringLiteral("moren")));
  } else {
    RemoteImage::setImage(cell->headerView(), HostConfig::apiHost() + head, ui::Image::named(QStringLiteral("moren")));
    NSStringNow::saveUserImgURL(head, cruID);
  }
  // Each sign from the member's own record: no sex sign when it is unknown,
  // no verified mark without a verified identity.
  const QString sex = FriendChoiceEntry::sexIcon(record.value(QStringLiteral("yl4")));
  cell->badge(1)->setImage(sex.isEmpty() ? QImage() : ui::Image::named(sex));
  // A yl6 of 601 gives "xinliang", one of 600 gives "xinhui".
  cell->badge(2)->setImage(ui::Image::named(Value::longLongValue(record.value(QStringLiteral("yl6"))) >= 601
                                                ? QStringLiteral("xinliang") : QStringLiteral("xinhui")));
  cell->badge(3)->setImage(Value::intValue(record.value(QStringLiteral("isOver"))) == 1
                               ? ui::Image::named(QStringLiteral("shen"))
                               : QImage());
  cell->badge(4)->setImage(ui::Image::named(QStringLiteral("yinpai")));
  cell->badge(5)->setImage(QImage());
  for (int i = 1; i <= PersonTableViewCell::kBadgeCount; ++i) cell->badge(i)->show();
  // Ids compare as texts.
  cell->ownerLabel()->setText(QStringLiteral("群主"));
  cell->ownerLabel()->setVisible(!isCircle_ && !cruID.isEmpty() && group_.ownerAccount == cruID);
  return cell;
}

void GroupItemsViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
  const QString cruID = FriendSummary::cruID(dataSource_.value(indexPath.row).toMap());
  if (cruID.isEmpty()) return;
  pages::push(this, pages::MemberDetail{.cruid = cruID});
}

// The owner's own row stays, as does one without an id, since the id is what the removal sends.
bool GroupItemsViewController::canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
  if (isCircle_ || !isOwner_) return false;
  const QString cruID = FriendSummary::cruID(dataSource_.value(indexPath.row).toMap());
  return !cruID.isEmpty() && cruID != SessionStore::memberId();
}

void GroupItemsViewController::commitEditingStyle(ui::TableView *, ui::TableViewCell::EditingStyle style,
                                                  const ui::IndexPath &indexPath) {
  // Asked again here because the rows or the ownership may have changed since the row was opened
  // for editing. The table argument is not used there, so null will do.
  if (style != ui::TableViewCell::EditingStyle::Delete || !canEditRowAtIndexPath(nullptr, indexPath)) return;
  const QString cruID = FriendSummary::cruID(dataSource_.value(indexPath.row).toMap());
  // The form names the operation by action, group and member. ops_ gives the same id for the same
  // form after a failure, so a second try counts as the same removal.
  const QStringList form{QStringLiteral("groupRemove"), group_.groupId, cruID};
  QPointer<GroupItemsViewController> self(this);
  // Told again when the host removed him after all: the row follows.
  chat().removeGroupMembersAsync(
      {cruID}, group_.groupId,
      [self, cruID, form](const ImGroup &group, const ImError &error) {
        if (!self) return;
        self->ops_.answered(form, error);
        if (error.isError()) return self->showHint(QStringLiteral("删除成员失败"));
        self->group_ = group;
        // A load out now asked for him too.
        self->loads_.changed();
        self->showHint(QStringLiteral("删除成员成功..."));
        // Looked up by id, not by indexPath: the rows may have been reloaded or shortened while
        // the request was out.
        for (int i = 0; i < self->dataSource_.size(); ++i) {
          if (FriendSummary::cruID(self->dataSource_[i].toMap()) != cruID) continue;
          // dataSource_ shrinks first, as numberOfRowsInSection must already give the new count
          // when the table drops the row.
          self->dataSource_.removeAt(i);
          if (self->tableVIew_)
            self->tableVIew_->deleteRowsAtIndexPaths({ui::IndexPath::indexPathForRow(i, 0)},
                                                     ui::TableView::RowAnimation::Automatic);
          break;
        }
      },
      ops_.idFor(form));
}
