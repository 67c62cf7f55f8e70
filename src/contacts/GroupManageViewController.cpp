/*
 * Builds the settings page of one chat group from a freshly fetched record: showGroup turns the
 * answer into a list of row titles, and those titles then decide both what each cell holds and
 * what a tap does. The switch, the name field and the picture button are created in viewDidLoad
 * and moved into the cell of their row when it is drawn. Changes go to the chat service, except
 * the head picture, which is posted to the web API. Replies reach the page through a QPointer,
 * because it may be gone by then. Quitting and dissolving both finish in groupEnded, which drops
 * the conversation, tells the rest of the app and leaves the page.
 */
#include "GroupManageViewController.h"
#include "BlankText.h"

#include <QRegion>

#include "AlertController.h"
#include "ApiHttpClient.h"
#include "BarButtonItem.h"
#include "ChatSendHelper.h"
#include "GroupItemsViewController.h"
#include "HostConfig.h"
#include "GroupPageKit.h"
#include "ImChatService.h"
#include "ImageNamed.h"
#include "MediaInfo.h"
#include "NSStringNow.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NetWorkingManager.h"
#include "RemoteImage.h"
#include "NotificationCenter.h"
#include "PageOpener.h"
#include "ReportRequest.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "TabBarController.h"
#include "UIAlertControllerShow.h"
#include "UIAlertViewShow.h"
#include "UIButtonBackGroundImage.h"
#include "UIImageImageScaleSize.h"
#include "Value.h"
#include "WebError.h"
#include "WebResponse.h"

namespace {
// These titles are also the row keys: showGroup puts them in dataSource_, and the cell and tap
// code compare against them. The members row carries a count behind its title, so it has to be
// matched with contains rather than with equality.
const QString kGroupMembersRow = QStringLiteral("查看群成员");
const QString kPushRow = QStringLiteral("免打扰模式");
const QString kHeaderRow = QStringLiteral("群头像");
const QString kNameRow = QStringLiteral("群名称");
const QString kDissolveRow = QStringLiteral("解散群");
const QString kQuitRow = QStringLiteral("退出群");
const QString kCircleRow = QStringLiteral("进入圈子");
}  // namespace

GroupManageViewController *GroupManageViewController::initWIthGroupID(const QString &groupId) {
  return new GroupManageViewController(groupId);
}

// Until the first fetch answers, group_ holds only the id, so code that runs early must cope with
// an empty title and no members.
GroupManageViewController::GroupManageViewController(const QString &groupId) : groupId_(groupId), report_(this, this) {
  group_ = ImGroup::withId(groupId);
  report_.setReasons(ReportRequest::reasons());
  setHidesBottomBarWhenPushed(true);
}

// A service set through setChatService wins over the shared one. The page keeps a plain pointer
// and does not delete it, so the service must outlive the page.
ImChatService &GroupManageViewController::chat() const { return chat_ ? *chat_ : ChatSendHelper::chatService(); }

void GroupManageViewController::viewDidLoad() {
  ImageViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeNone);
  view()->setStyleSheet(QStringLiteral("background: rgb(240,240,240);"));
  navigationItem()->setBackBarButtonItem(new ui::BarButtonItem(QString("")));
  navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(
      QStringLiteral("举报"), ui::BarButtonItem::Style::Plain, [this]() { reportPressed(); }, this));
  tableView_ = GroupPageKit::fillingTable(this, this, this);

  // The three controls start hidden on the page's own view. A control whose row is not in
  // dataSource_ is never placed and so stays hidden, as the name field does for someone who is not
  // the owner.
  auto *toggle = new ui::Switch(view());
  toggle->hide();
  // toggled also fires when the code calls setChecked, so switching_ is raised around those calls.
  // Without it, showing a fetched state would send that state back to the host as a change.
  connect(toggle, &ui::Switch::toggled, this, [this](bool on) {
    if (!switching_) pushSwitchChanged(on);
  });
  pushSwitch_ = toggle;
  auto *field = new QLineEdit(view());
  field->setPlaceholderText(QStringLiteral("请输入群名"));
  field->hide();
  connect(field, &QLineEdit::returnPressed, this, [this]() { renameGroup(); });
  nameText_ = field;
  auto *header = new QPushButton(view());
  header->setStyleSheet(QStringLiteral("QPushButton { border-radius: 25px; border: 2px solid rgba(128,128,128,102); }"));
  header->hide();
  connect(header, &QPushButton::clicked, this, [this]() { groupHeaderPressed(); });
  groupHeader_ = header;
}

void GroupManageViewController::viewDidLayoutSubviews() {
  // The rows fill the page; made for another width, they are made again
  // so that their controls sit at the new right edge.
  if (tableView_) {
    // rowsWidth_ is -1 until a cell has been made, so the first layouts cause no reload. Later,
    // rows made for a width of 375 are rebuilt once the viewport measures 667, and cell creation
    // records the new width, which stops further reloads.
    tableView_->setGeometry(view()->rect());
    if (rowsWidth_ >= 0 && rowsWidth_ != tableView_->viewport()->width()) tableView_->reloadData();
  }
  report_.layout();
}

void GroupManageViewController::viewWillAppear(bool animated) {
  ImageViewController::viewWillAppear(animated);
  // Coming back from a pushed page runs this too, so a member count changed there is fetched anew.
  loadGroup();
}

void GroupManageViewController::loadGroup() {
  ui::StatusHud::showBusyText(QStringLiteral("加载中..."));
  QPointer<GroupManageViewController> self(this);
  // The busy text is shared by the whole app, so the reply takes it down before checking whether
  // the page still exists; the other way round it would stay up after the page had gone.
  chat().fetchGroupInfoAsync(groupId_, [self](const ImGroup &group, const ImError &error) {
    ui::StatusHud::hideStatus();
    if (!self) return;
    // Without the group: no members counted, nobody the owner.
    self->showGroup(error.isError() ? ImGroup::withId(self->groupId_) : group);
  });
}

void GroupManageViewController::showGroup(const ImGroup &group) {
  // After a failed load this is a group with only an id: the earlier title and members are dropped
  // from group_, and the rows fall back to those of a plain member. The page title is kept,
  // because an empty one is not applied.
  group_ = group;
  if (!group.title.isEmpty()) setTitle(group.title);
  const QString me = SessionStore::memberId();
  // The empty check matters when neither the owner nor the current member is known: two empty ids
  // would compare equal and offer the owner's rows.
  isOwner_ = !group.ownerAccount.isEmpty() && group.ownerAccount == me;
  // With 12 members the row reads "查看群成员(12人)".
  const QString members = QStringLiteral("%1(%2人)").arg(kGroupMembersRow).arg(group.memberAccounts.size());
  // The circle flag is tested before ownership, so even the owner of a circle's group gets no
  // rename, picture or dissolve row here.
  if (isQZQ_)
    dataSource_ = {members, kPushRow, kCircleRow};
  else if (isOwner_)
    dataSource_ = {members, kPushRow, kHeaderRow, kNameRow, kDissolveRow};
  else
    dataSource_ = {members, kPushRow, kQuitRow};
  // The switch means "muted", the opposite of pushEnabled: a group with pushEnabled false shows it
  // on.
  switching_ = true;
  if (pushSwitch_) pushSwitch_->setChecked(!group.pushEnabled);
  switching_ = false;
  if (nameText_) nameText_->setText(group.title);
  restoreHeader();
  if (tableView_) tableView_->reloadData();
}

// Sets the background picture from the group id. The upload's failure paths use it as well, to
// return from the preview to the host's picture.
void GroupManageViewController::restoreHeader() {
  if (groupHeader_) UIButtonBackGroundImage::setBackgroundImageWithCRUID(groupHeader_, groupId_, 0);
}

int GroupManageViewController::numberOfRowsInSection(ui::TableView *, int) { return int(dataSource_.size()); }

double GroupManageViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) { return 60; }

ui::TableViewCell *GroupManageViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                   const ui::IndexPath &indexPath) {
  // A handful of rows, each with its own control: made fresh, never reused.
  auto *cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Default, QString());
  cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
  const QString title = dataSource_.value(indexPath.row);
  cell->textLabel()->setText(title);
  const int w = tableView->viewport()->width();
  // Remembered for viewDidLayoutSubviews, which compares it with the viewport to see whether the
  // rows are out of date.
  rowsWidth_ = w;
  // Qt hides a widget when its parent changes, so show() has to come after setParent.
  auto place = [cell](QWidget *control, const QRect &frame) {
    control->setParent(cell->contentView());
    control->setGeometry(frame);
    control->show();
  };
  if (title == kPushRow && pushSwitch_) {
    // A switch keeps its own size; it is centred where the row puts it.
    QRect frame(0, 0, 51, 31);
    // Measured from the right edge: in a viewport 375 wide the centre lies at x 330.
    frame.moveCenter(QPoint(w - 45, 22));
    place(pushSwitch_, frame);
  }
  if (title == kNameRow && nameText_) {
    // The frames are written as centre minus half the size. 180 - 75 makes the field run from x
    // 105 to 255, and 30 - 15 centres its height of 30 in the row of 60.
    place(nameText_, QRect(180 - 75, 30 - 15, 150, 30));
    // Unlike the field, this button is made for each cell and belongs to the cell's content view,
    // so it goes when the cell goes.
    auto *change = new QPushButton(QStringLiteral("修改"), cell->contentView());
    change->setStyleSheet(QStringLiteral("QPushButton { color: rgb(12,176,50); border: none; background: transparent; }"));
    change->setGeometry(w - 30 - 25, 30 - 15, 50, 30);
    connect(change, &QPushButton::clicked, this, [this]() { renameGroup(); });
  }
  if (title == kHeaderRow && groupHeader_) {
    // At a width of 375 the button starts at x 310 and ends 15 short of the edge.
    place(groupHeader_, QRect(w - 40 - 25, 30 - 25, 50, 50));
    // Round: a style's radius does not clip the picture.
    groupHeader_->setMask(QRegion(0, 0, 50, 50, QRegion::Ellipse));
  }
  return cell;
}

void GroupManageViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, false);
  const QString title = dataSource_.value(indexPath.row);
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  // The switch, picture and name rows have no branch here: their own controls do the work, and a
  // tap beside them only deselects the row.
  if (title.contains(kGroupMembersRow)) {
    if (isQZQ_) return openCircleMembers();
    GroupItemsViewController *list = GroupItemsViewController::initWithGoup(group_);
    if (chat_) list->setChatService(chat_);
    list->setIsOwner(isOwner_);
    nav->pushViewController(list, true);
  } else if (title == kQuitRow || title == kDissolveRow) {
    dissolveOrQuit();
  } else if (title.contains(kCircleRow)) {
    // circleID_ comes from whoever opened the page, through setCircleID; the fetched group does
    // not supply it.
    pages::push(this, pages::CircleInto{
                          .circle = {{QStringLiteral("qName"), group_.title}, {QStringLiteral("ID"), circleID_}}});
  }
}

// A circle's members are managed on the circle's member page: the owner of
// its group with the rights to manage and invite, others to look.
void GroupManageViewController::openCircleMembers() {
  ui::StatusHud::showBusyText(QStringLiteral("请稍后..."));
  QPointer<GroupManageViewController> self(this);
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("API/GetMyCircleDetailsByID"), QVariantMap{{QStringLiteral("id"), circleID_}},
      [self](const QVariant &reply, const WebResponse &, const WebError &) {
        ui::StatusHud::hideStatus();
        if (!self) return;
        const QVariantMap map = reply.toMap();
        // The error argument is not looked at. A reply that is not a map, a Result below 1 and a
        // missing Data map all end in the same hint, and only a complete answer opens the next
        // page.
        if (!Value::isMap(reply) || Value::longLongValue(map.value(QStringLiteral("Result"))) < 1 ||
            !Value::isMap(map.value(QStringLiteral("Data"))))
          return self->showHint(QStringLiteral("请重试..."));
        // The page can still exist after it has been taken off its navigation stack, and then
        // there is nothing to push onto.
        if (!self->navigationController()) return;
        const bool owner = self->isOwner_;
        pages::CircleMembers members{.data = map.value(QStringLiteral("Data")).toMap(), .canManage = owner, .chat = self->chat_};
        if (owner) {
          members.groupID = self->groupId_;
          // The member page may call this long after the push, hence the QPointer again. Only a
          // real change is passed on, and only if the opener set a callback.
          members.needRefreshCircleDetailBlock = [self](bool changed) {
            if (self && changed && self->needRefreshCircleDetail_) self->needRefreshCircleDetail_(true);
          };
          members.canAddNews = true;
        } else {
          members.needRefreshCircleDetailBlock = [](bool) {};
        }
        pages::push(self, members);
      });
}

void GroupManageViewController::pushSwitchChanged(bool muted) {
  // The form identifies the change: idFor gives the id to send with it and answered records the
  // outcome. The wanted value is part of it, so muting and unmuting count as two different changes
  // while a repeated attempt at one of them keeps its form.
  const QStringList form{QStringLiteral("groupMute"), groupId_, muted ? QStringLiteral("1") : QStringLiteral("0")};
  QPointer<GroupManageViewController> self(this);
  // Told again when the host took it after the switch went back: it follows.
  chat().setGroupPushMuted(
      groupId_, muted,
      [self, muted, form](const ImGroup &group, const ImError &error) {
        if (!self) return;
        self->ops_.answered(form, error);
        if (!error.isError()) self->group_.pushEnabled = group.pushEnabled;
        else self->showHint(muted ? QStringLiteral("打开免打扰失败,请重试") : QStringLiteral("关闭免打扰失败,请重试"));
        // The guard is needed here above all: when muting fails, the switch goes back to off, and
        // without the guard that step would send an unmute request of its own.
        self->switching_ = true;
        if (self->pushSwitch_) self->pushSwitch_->setChecked(error.isError() ? !muted : muted);
        self->switching_ = false;
      },
      ops_.idFor(form));
}

void GroupManageViewController::renameGroup() {
  if (!nameText_) return;
  nameText_->clearFocus();
  const QString name = nameText_->text();
  // An unchanged name is turned away with the same message as a blank one, so pressing the button
  // straight after opening the page sends nothing.
  if (isBlankText(name) || name == group_.title) return UIAlertViewShow::showAlertWithMessage(QStringLiteral("请输入新的群名"));
  // size() counts UTF-16 units: ten Chinese characters pass and eleven are refused, while an emoji
  // outside the basic plane counts as two.
  if (name.size() > kMaxNameLength) return UIAlertViewShow::showAlertWithMessage(QStringLiteral("请控制在10个字符内"));
  const QStringList form{QStringLiteral("groupRename"), groupId_, name};
  QPointer<GroupManageViewController> self(this);
  chat().renameGroup(
      groupId_, name,
      [self, name, form](const ImGroup &group, const ImError &error) {
        if (!self) return;
        self->ops_.answered(form, error);
        // Said in a hint: a late success can still show its alert over nothing.
        if (error.isError()) return self->showHint(QStringLiteral("修改失败,请重试"));
        // The next check for an unchanged name compares with the title in this answered record.
        self->group_ = group;
        UIAlertViewShow::showAlertWithMessage(QStringLiteral("修改成功"));
        self->setTitle(name);
        NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("didChangeGroupName"), QVariant(name));
      },
      ops_.idFor(form));
}

void GroupManageViewController::groupHeaderPressed() {
  presentPictureSourceSheet(QStringLiteral("相册"), QStringLiteral("取消"), [this] { showImageControlWith(1); });
}

// Nothing is uploaded yet: the picture is only shown in a viewer, and yesButtonPressedWithImage
// does the sending. The stored selection is cleared so that the next choice starts empty, and an
// empty or unreadable choice ends at the null check.
void GroupManageViewController::didFinishSelectedImages(const QVariantList &images) {
  ImageViewController::didFinishSelectedImages(images);
  setSelectedImages(QVariantList());
  const QVariantList pictures = picturesOf(images.mid(0, 1));
  const QImage picture = pictures.isEmpty() ? QImage() : pictures.first().value<QImage>();
  if (picture.isNull()) return;
  GroupPageKit::showOverWindow(this, this, ShowShowShow::initWithImage(picture), viewer_);
}

void GroupManageViewController::yesButtonPressedWithImage(const QVariant &first) {
  const QImage picture = first.value<QImage>();
  if (picture.isNull()) return;
  showHint(QStringLiteral("上传中..."));
  // The same reduced picture is previewed and uploaded. The preview goes in as the button's icon,
  // on top of the background picture, before the host has answered, so each failure path below has
  // to clear the icon again.
  const QImage square = UIImageImageScaleSize::imageCompressForSizeImage(picture, QSizeF(100, 100));
  if (groupHeader_) {
    groupHeader_->setIcon(QIcon(QPixmap::fromImage(square)));
    groupHeader_->setIconSize(groupHeader_->size());
  }
  // Plain Base64: the one-shot POST escapes its body itself.
  const QVariantMap parameters{{QStringLiteral("qunID"), groupId_},
                               {QStringLiteral("base64"), NSStringNow::imageStringFromImages({square})}};
  QPointer<GroupManageViewController> self(this);
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + QStringLiteral("API/SettingQunHeaderImg"), parameters,
      [self](const QVariant &reply) {
        ui::StatusHud::hideStatus();
        if (!self) return;
        if (Value::intValue(reply.toMap().value(QStringLiteral("Result"))) >= 1) {
          // Same address, new picture: every view of it asks the host again.
          RemoteImage::askAgain(NSStringNow::getGroupHeaderUrlWithGroupID(self->groupId_));
          return self->showHint(QStringLiteral("修改成功"));
        }
        // Clearing the icon uncovers the background. After a success the icon is left in place and
        // goes on showing the new picture.
        self->showHint(QStringLiteral("上传失败"));
        if (self->groupHeader_) self->groupHeader_->setIcon(QIcon());
        self->restoreHeader();
      },
      [self](const WebError &) {
        ui::StatusHud::hideStatus();
        if (!self) return;
        self->showHint(QStringLiteral("网络错误"));
        if (self->groupHeader_) self->groupHeader_->setIcon(QIcon());
        self->restoreHeader();
      });
}

// Serves both the quit and the dissolve row; isOwner_, not the tapped title, decides which of the
// two happens.
void GroupManageViewController::dissolveOrQuit() {
  const QString message = isOwner_ ? QStringLiteral("确定解散群组：'%1'。").arg(group_.title)
                                   : QStringLiteral("确定退出群组：'%1'。").arg(group_.title);
  QPointer<GroupManageViewController> self(this);
  UIAlertControllerShow::showWithMessage(
      message, this,
      [self]() {
        if (!self) return;
        // Read once, so that the form, the request and the hint for a failure agree even if a
        // reload changes isOwner_ before the answer arrives.
        const bool dissolve = self->isOwner_;
        const QStringList form{dissolve ? QStringLiteral("groupDissolve") : QStringLiteral("groupQuit"), self->groupId_};
        auto done = [self, dissolve, form](const ImGroup &, const ImError &error) {
          if (!self) return;
          self->ops_.answered(form, error);
          if (!error.isError()) return self->groupEnded(dissolve);
          self->showHint(dissolve ? QStringLiteral("解散失败,请重试") : QStringLiteral("退出失败,请重试"));
        };
        if (dissolve) self->chat().dissolveGroupAsync(self->groupId_, done, self->ops_.idFor(form));
        else self->chat().quitGroupAsync(self->groupId_, done, self->ops_.idFor(form));
      },
      {});
}

// The controllers are looked up before the pop, since the page may lose its navigation controller
// by it. Nothing after the pop touches a member of the page; keep it that way, because the pop may
// also end the page's life.
void GroupManageViewController::groupEnded(bool dissolved) {
  chat().removeConversation(groupId_, true, true);
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("deleteGroupOrExitGroup"));
  ui::NavigationController *nav = navigationController();
  ui::TabBarController *tabs = nav ? nav->tabBarController() : nullptr;
  if (nav) {
    // On any tab but the first, the pop stops at the second page of the stack: from root, A, chat
    // and this page it lands on A. On the first tab, or without a tab bar, it goes back to the
    // root.
    if (tabs && tabs->selectedIndex() != 0 && nav->viewControllers().size() > 1)
      nav->popToViewController(nav->viewControllers().at(1), true);
    else
      nav->popToRootViewController(true);
  }
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("YGSXXJL"));
  UIAlertViewShow::showAlertWithMessage(dissolved ? QStringLiteral("解散成功") : QStringLiteral("退出群组成功"));
}

// ---- report ----

ReportTableView *GroupManageViewController::reportTable() { return report_.table(); }

void GroupManageViewController::reportPressed() { report_.show(); }

void GroupManageViewController::closeReport() { report_.hide(); }

void GroupManageViewController::cancelBtnPressed() { closeReport(); }

// The row comes in as an argument, so hiding the sheet first does not lose the chosen reason.
void GroupManageViewController::okButtonPressedWithSelectedRow(int row) {
  closeReport();
  // The group is what is reported: its id, never a fixed one.
  ReportRequest::sendFromReportTable(HTTPRequest(), row, QStringLiteral("2"), groupId_);
}
