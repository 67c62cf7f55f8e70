/*
 * Lists the member's chat groups under a fixed "创建群组" row, opens their chats and lets him dissolve
 * or leave them. A load has two steps under one ticket: the groups come from the chat service,
 * then lookUp() gets their records from the API host, and takes() is asked after both. Row 0 is
 * the create row, so row r belongs to groupData_[r - 1] and dataSource_[r]. groupData_ can be
 * longer than the rows while records are out or when none came, so the two sizes must not be taken
 * as matching. Leaving or dissolving goes through an alert, the service and then removeGroup().
 */
#include "MYGroupViewController.h"

#include <QEvent>
#include <QLabel>

#include "ChatSendHelper.h"
#include "BarButtonItem.h"
#include "CreateGroupNameViewController.h"
#include "Dispatch.h"
#include "GroupServerInfo.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImageNamed.h"
#include "MyGroupTableViewCell.h"
#include "NSStringNow.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NotificationCenter.h"
#include "PageOpener.h"
#include "PullRefresh.h"
#include "RemoteImage.h"
#include "Screen.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "UIAlertControllerShow.h"
#include "Value.h"

namespace {
QVariantMap myGroupCreateRow() {
  return {{QStringLiteral("name"), QStringLiteral("创建群组")}, {QStringLiteral("image"), QStringLiteral("qun")}};
}
}  // namespace

MYGroupViewController::MYGroupViewController(QObject *parent) : BaseRootViewController(parent) {
  setTitle(QStringLiteral("群聊天室"));
  setHidesBottomBarWhenPushed(true);
}

ImChatService &MYGroupViewController::chat() const { return chat_ ? *chat_ : ChatSendHelper::chatService(); }

QString MYGroupViewController::ownId() const { return SessionStore::memberId(); }

void MYGroupViewController::viewDidLayoutSubviews() {
  // The list fills the page at every size.
  if (tableView_) tableView_->setGeometry(view()->rect());
}

void MYGroupViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeNone);
  view()->setStyleSheet(QStringLiteral("background: white;"));
  navigationItem()->setBackBarButtonItem(new ui::BarButtonItem(QString("")));
  auto *table = new ui::TableView(ui::TableView::Style::Plain, view());
  table->setDataSource(this);
  table->setDelegate(this);
  table->setTableFooterView(new QWidget);
  tableView_ = table;
  QPointer<MYGroupViewController> self(this);
  PullRefresh::addPullDown(table, [self]() {
    if (self) self->refresh();
  });
  // A notice of this name starts a pull rather than calling refresh() itself; without a table or a
  // pull control it does nothing.
  NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("deleteGroupOrExitGroup"), [self](const Notification &) {
    if (self && self->tableView_)
      if (PullRefresh *pull = PullRefresh::of(self->tableView_)) pull->beginPullDown();
  });
  // The create row is there before any answer, so a group can be made even when the load fails.
  dataSource_ = {myGroupCreateRow()};
  groupData_.clear();
  firstLoad(1);
}

void MYGroupViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  setHidesBottomBarWhenPushed(true);
}

// attempt counts from 1, as the pause between tries is worked out from it. Each try leaves with a
// ticket of its own.
void MYGroupViewController::firstLoad(int attempt) {
  ui::StatusHud::showBusyText(QStringLiteral("正在获取群组信息..."));
  const quint64 ticket = loads_.leave();
  QPointer<MYGroupViewController> self(this);
  chat().fetchMyGroupsAsync([self, attempt, ticket](const ImGroupList &groups, const ImError &error) {
    ui::StatusHud::hideStatus();
    if (!self || !self->takes(ticket)) return;
    if (error.isError()) {
      // Tried again after a growing pause; in the end the create row stays, with word of it.
      if (attempt >= kFirstLoadAttempts) {
        if (self->tableView_) self->tableView_->reloadData();
        return self->showHint(QStringLiteral("刷新失败"));
      }
      // The pause doubles with each try: 1 << 0 is 1 after the first, then 2, then 4, as long as
      // the limit allows.
      Dispatch::after(double(1 << (attempt - 1)), [self, attempt, ticket]() {
        // A load that left meanwhile (a pull, a made group) has the list.
        if (self && self->loads_.current(ticket)) self->firstLoad(attempt + 1);
      });
      return;
    }
    if (groups.isEmpty()) {
      if (self->tableView_) self->tableView_->reloadData();
      return;
    }
    // The groups are known now, but the rows wait for lookUp(), so until then the table still
    // shows what dataSource_ held.
    self->groupData_ = groups;
    self->lookUp(groups, false, ticket);
  });
}

// Unlike in firstLoad(), a failure here is not tried again; the member is told and the rows shown
// stay.
void MYGroupViewController::refresh() {
  const quint64 ticket = loads_.leave();
  QPointer<MYGroupViewController> self(this);
  chat().fetchMyGroupsAsync([self, ticket](const ImGroupList &groups, const ImError &error) {
    if (!self || !self->takes(ticket)) return;
    if (error.isError()) {
      if (self->tableView_) PullRefresh::endPullDown(self->tableView_);
      self->showHint(QStringLiteral("刷新失败"));
      return ui::StatusHud::hideStatus();
    }
    if (groups.isEmpty()) {
      // With no groups there is nothing to look up, so the pull ends here; otherwise lookUp() ends
      // it.
      if (self->tableView_) PullRefresh::endPullDown(self->tableView_);
      return self->showRows({}, {});
    }
    self->lookUp(groups, true, ticket);
  });
}

// LoadAgain goes to refresh() even when the outdated answer was firstLoad()'s. The new load has
// its own ticket, so a caller that gets false must stop.
bool MYGroupViewController::takes(quint64 ticket) {
  switch (loads_.land(ticket)) {
    case ListLoads::Answer::Take:
      return true;
    case ListLoads::Answer::LoadAgain:
      // Asked before a group was left here: the groups as they are now.
      refresh();
      return false;
    case ListLoads::Answer::Drop:
      return false;
  }
  return false;
}

// The groups are captured by value and shown together with their records, so both belong to the
// same load whatever groupData_ has become meanwhile.
void MYGroupViewController::lookUp(const ImGroupList &groups, bool refreshing, quint64 ticket) {
  QStringList ids;
  for (const ImGroup &g : groups) ids << g.groupId;
  QPointer<MYGroupViewController> self(this);
  GroupServerInfo::fetch(ids, [self, groups, refreshing, ticket](const QVariantList &records, bool hasData) {
    if (!self || !self->takes(ticket)) return;
    if (self->tableView_) PullRefresh::endPullDown(self->tableView_);
    if (refreshing) ui::StatusHud::hideStatus();
    if (!hasData) {
      self->groupData_ = groups;
      self->dataSource_ = {myGroupCreateRow()};
      if (self->tableView_) self->tableView_->reloadData();
      return;
    }
    // One record per id asked, in the order asked: a group takes the record
    // of its own place (none when the host sent fewer).
    self->showRows(groups, records.mid(0, groups.size()));
  });
}

void MYGroupViewController::showRows(const ImGroupList &groups, const QVariantList &records) {
  // records[i] is the record of groups[i]; a group without one shows no marks.
  groupData_ = groups;
  dataSource_ = {myGroupCreateRow()};
  for (qsizetype i = 0; i < groups.size(); ++i) {
    const ImGroup &g = groups.at(i);
    // With groups A and B but one record, B gets value(1), an invalid QVariant, and so an empty
    // map. hasRecord keeps that apart from a record that did come.
    QVariantMap row = records.value(i).toMap();
    row.insert(QStringLiteral("hasRecord"), Value::isMap(records.value(i)));
    // The "0" for a group without an owner keeps an empty own id from matching it in
    // cellForRowAtIndexPath.
    row.insert(QStringLiteral("cruId"), g.ownerAccount.isEmpty() ? QStringLiteral("0") : g.ownerAccount);
    dataSource_ << row;
  }
  if (tableView_) tableView_->reloadData();
}

int MYGroupViewController::numberOfRowsInSection(ui::TableView *, int) { return int(dataSource_.size()); }

double MYGroupViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) { return 60; }

ui::TableViewCell *MYGroupViewController::cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  auto *cell = qobject_cast<MyGroupTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(QStringLiteral("groupIdentifier")));
  if (!cell) cell = new MyGroupTableViewCell;
  const int r = indexPath.row;
  cell->setStyleSheet(r % 2 ? QStringLiteral("background: rgb(238,238,238);") : QStringLiteral("background: white;"));
  // Hidden first because a reused cell may still show them, and two of the returns below leave
  // them alone.
  cell->isQZQImg()->hide();
  cell->isJoinImg()->hide();
  if (r == 0) {
    RemoteImage::setImage(cell->headerView(), QUrl(), ui::Image::named(QStringLiteral("qun")));
    cell->nameLabel()->setText(QStringLiteral("创建群组"));
    return cell;
  }
  const QVariantMap info = dataSource_.value(r).toMap();
  const ImGroup group = groupData_.value(r - 1);
  const QString img = GroupServerInfo::imagePath(info);
  RemoteImage::setImage(cell->headerView(), img.isEmpty() ? QUrl() : QUrl(HostConfig::apiHost() + img),
                        ui::Image::named(QStringLiteral("morenqun")));
  const bool hasRecord = info.value(QStringLiteral("hasRecord")).toBool();
  // Only a record can say that a group has no picture; a missing one says nothing, so the saved
  // path is left alone then.
  if (img.isEmpty() && hasRecord) NSStringNow::saveGroupImgURL(QString(""), group.groupId);
  cell->nameLabel()->setText(group.title);
  if (!hasRecord) return cell;
  cell->isQZQImg()->setVisible(GroupServerInfo::isCircleGroup(info));
  cell->setIsJoinQun(ownId() == Value::text(info.value(QStringLiteral("cruId"))));
  return cell;
}

void MYGroupViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
  const int r = indexPath.row;
  if (r == 0) {
    auto *create = new CreateGroupNameViewController;
    QPointer<MYGroupViewController> self(this);
    create->setCreateQunSuccessedBlock([self](bool) {
      if (self) self->refresh();
    });
    if (navigationController()) navigationController()->pushViewController(create, true);
    return;
  }
  // Rows start at 1 for groups, so with three groups row 3 is the last good one.
  if (r > groupData_.size()) return;
  const ImGroup group = groupData_[r - 1];
  ui::StatusHud::showBusyText(QStringLiteral("稍等..."));
  // The page takes no taps while the record is asked for, so a second tap cannot push a second
  // chat. The answer enables it again, after a failure too.
  view()->setEnabled(false);
  QPointer<MYGroupViewController> self(this);
  GroupServerInfo::fetch({group.groupId}, [self, group](const QVariantList &records, bool) {
    ui::StatusHud::hideStatus();
    if (!self) return;
    self->view()->setEnabled(true);
    // Without its record the chat opens as a plain group's.
    const QVariantMap info = records.value(0).toMap();  // the one id asked
    pages::Chat args{.chatter = group.groupId, .type = pages::Chat::kGroup, .title = group.title,
                     .isQZQ = GroupServerInfo::isCircleGroup(info)};
    if (args.isQZQ) args.circleID = GroupServerInfo::circleId(info);
    pages::push(self, args);
  });
}

// Reads dataSource_, not groupData_, because the circle mark is in the host's record. A row
// without a record counts as a plain group.
bool MYGroupViewController::canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
  const int r = indexPath.row;
  if (r <= 0 || r >= dataSource_.size()) return false;
  // A circle's chat group is dissolved or left through its circle.
  return !GroupServerInfo::isCircleGroup(dataSource_[r].toMap());
}

// value() gives a default ImGroup for a row without one, and its empty owner would equal an empty
// own id; the first test rules that out.
bool MYGroupViewController::ownsGroup(int row) const {
  return !ownId().isEmpty() && groupData_.value(row - 1).ownerAccount == ownId();
}

QString MYGroupViewController::titleForDeleteConfirmationButtonForRowAtIndexPath(ui::TableView *,
                                                                                  const ui::IndexPath &indexPath) {
  return ownsGroup(indexPath.row) ? QStringLiteral("解散群组") : QStringLiteral("退出群组");
}

void MYGroupViewController::commitEditingStyle(ui::TableView *, ui::TableViewCell::EditingStyle style,
                                               const ui::IndexPath &indexPath) {
  const int r = indexPath.row;
  if (style != ui::TableViewCell::EditingStyle::Delete || r <= 0 || r > groupData_.size()) return;
  const ImGroup group = groupData_[r - 1];
  // Settled before the alert and captured, so the question, the request and the outcome text speak
  // of the same act even if the list reloads meanwhile.
  const bool owner = ownsGroup(r);
  QPointer<MYGroupViewController> self(this);
  auto yes = [self, group, owner]() {
    if (!self) return;
    // The action is part of the form, so leaving and dissolving the same group are separate
    // operations with separate ids.
    const QStringList form{owner ? QStringLiteral("groupDissolve") : QStringLiteral("groupQuit"), group.groupId};
    // Told again when the host took it after the member was told it failed.
    auto done = [self, group, owner, form](const ImGroup &, const ImError &error) {
      if (!self) return;
      // A failed leave stays a failure: turning it into a dissolve would end the group for everyone.
      if (error.isError()) {
        // A failure is told to ops_ at once; a success only in removeGroup(), after its alert.
        self->ops_.answered(form, error);
        return UIAlertControllerShow::showWithMessage(owner ? QStringLiteral("解散失败") : QStringLiteral("失败"), self, {});
      }
      self->removeGroup(group.groupId, owner ? QStringLiteral("解散成功") : QStringLiteral("退出成功"), form);
    };
    if (owner) self->chat().dissolveGroupAsync(group.groupId, done, self->ops_.idFor(form));
    else self->chat().quitGroupAsync(group.groupId, done, self->ops_.idFor(form));
  };
  UIAlertControllerShow::showWithMessage(
      (owner ? QStringLiteral("确定解散%1?") : QStringLiteral("确定退出%1?")).arg(group.title), this, yes, {});
}

void MYGroupViewController::removeGroup(const QString &groupId, const QString &done, const QStringList &form) {
  // A load out now asked while the member still had the group.
  loads_.changed();
  // Posted with the group's id while the group is still in groupData_, before the loop below takes
  // it out.
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("didDeleteFreindsWithCRUID"), QVariant(groupId));
  // Found by id, since its place may have changed while the request was out.
  for (int i = 0; i < groupData_.size(); ++i) {
    if (groupData_[i].groupId != groupId) continue;
    // The group at index 1 has row 2. When only the create row is there, 2 < 1 is false and no row
    // is taken out.
    groupData_.removeAt(i);
    // The rows follow the groups only once their records came: before that
    // (or when the lookup gave none) there is just the create row.
    if (i + 1 < dataSource_.size()) dataSource_.removeAt(i + 1);
    break;
  }
  if (tableView_) tableView_->reloadData();
  // Told after any alert up now (the failure a late answer overtook); the
  // operation's id is kept until then.
  QPointer<MYGroupViewController> self(this);
  UIAlertControllerShow::showOutcome(done, this, {}, [self, form] {
    // A default ImError reports success here, which closes the operation.
    if (self) self->ops_.answered(form, ImError());
  });
}
