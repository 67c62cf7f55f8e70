/*
 * Shows the members of one circle, highest role first, and lets a viewer with can_ change roles
 * and remove members. The records live in dataSource_; loads and confirmed changes alter it first
 * and then bring the table into line. Server answers arrive later, so the callbacks hold the page
 * through a QPointer and find the member again by cruid, as rows may have moved meanwhile. loads_
 * gives a list request a ticket, which keeps a list asked for before a change from undoing it. New
 * members come in through the chooser or an invitation, and both end in a fresh load.
 */
#include "CircleDetailViewController.h"

#include <QVBoxLayout>
#include <vector>

#include "ApiHttpClient.h"
#include "BarButtonItem.h"
#include "Button.h"
#include "ChatSendHelper.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "PageOpener.h"
#include "PersonTableViewCell.h"
#include "SessionStore.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "UIAlertControllerShow.h"
#include "UIImageViewHeadImage.h"
#include "Value.h"

namespace {
const QColor kCircleRoleBlue(42, 169, 254);
const QColor kCircleRoleGrey(211, 211, 211);  // the phone's light grey
const QString kCircleMakeManager = QStringLiteral("设置管理员");
const QString kCircleDropManager = QStringLiteral("取消管理员");
const QString kCircleRoleName = QStringLiteral("circleRoleButton");
const QString kCircleRemoveName = QStringLiteral("circleRemoveButton");

bool circleDetailSucceeded(const QVariant &reply) {
  // Anything but a map, or a Result below 1, counts as a failure, which is why the callers here
  // leave their WebError argument unused.
  return Value::isMap(reply) && Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) >= 1;
}

// A member's row: the role and remove buttons stand at the row's own right
// edge, also after a new width; a role shown only as a label sits 70 further
// right.
class CircleMemberCell : public PersonTableViewCell {
 public:
  using PersonTableViewCell::PersonTableViewCell;
  static constexpr const char *kRoleOnly = "circleRoleOnly";
  void layoutSubviews() override {
    PersonTableViewCell::layoutSubviews();
    const int w = width();
    // The buttons are missing until cellForRowAtIndexPath has made them, hence the tests. At a
    // width of 375 the role button spans x 215 to 295 and the remove button 305 to 365; a
    // role-only label moves to 285 to 365 and so ends where the remove button would.
    if (auto *role = contentView()->findChild<ui::Button *>(kCircleRoleName, Qt::FindDirectChildrenOnly))
      role->setGeometry(w - 120 - 40 + (role->property(kRoleOnly).toBool() ? 70 : 0), 20 - 12, 80, 25);
    if (auto *remove = contentView()->findChild<ui::Button *>(kCircleRemoveName, Qt::FindDirectChildrenOnly))
      remove->setGeometry(w - 40 - 30, 20 - 12, 60, 25);
  }
};
}  // namespace

const QString CircleDetailViewController::kCellId = QStringLiteral("CircleDetailViewControllerCell");

CircleDetailViewController::CircleDetailViewController(QObject *parent) : BaseRootViewController(parent) {
  setHidesBottomBarWhenPushed(true);
  setEdgesForExtendedLayout(EdgeBottom);
}

CircleDetailViewController *CircleDetailViewController::initWithData(const QVariantMap &data, bool canManage) {
  auto *page = new CircleDetailViewController;
  page->data_ = data;
  page->can_ = canManage;
  // Runs last because the request reads the circle's ID from data_. The load thus starts before
  // the view exists, so its answer has to test tableView_; a table made later reads the list that
  // is already there.
  page->initData();
  return page;
}

ImChatService &CircleDetailViewController::chat() const { return chat_ ? *chat_ : ChatSendHelper::chatService(); }

QString CircleDetailViewController::circleId() const { return Value::str(data_.value(QStringLiteral("ID"))); }

void CircleDetailViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(Value::str(data_.value(QStringLiteral("qName"))));
  // Read as the view loads, so it must be set before then for the add button to appear.
  if (canAddNews_) {
    QPointer<CircleDetailViewController> self(this);
    navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(ui::BarButtonItem::SystemItem::Add, [self] {
      if (self) self->rightItemPressed();
    }));
  }
  auto *table = new ui::TableView(ui::TableView::Style::Plain, view());
  auto *layout = new QVBoxLayout(view());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(table);
  table->setTableFooterView(new QWidget);
  // cellForRowAtIndexPath casts the dequeued cell to CircleMemberCell without a check, so this
  // factory must not hand out another type.
  table->registerCellFactory(kCellId, [] { return new CircleMemberCell(ui::TableViewCell::CellStyle::Default, kCellId); });
  table->setDataSource(this);
  table->setDelegate(this);
  tableView_ = table;
}

void CircleDetailViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
}

void CircleDetailViewController::initData() {
  // Members asked before a removal or a role change answered here are asked again.
  const quint64 ticket = loads_.leave();
  QPointer<CircleDetailViewController> self(this);
  // One endpoint serves the list and its changes, told apart by type: "5" loads the members, "1"
  // makes a manager, "2" drops one and "3" removes a member. Here cruid is the signed-in member;
  // in the changes it is the member acted on.
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("API/MyCirclesAction"),
      QVariantMap{{QStringLiteral("mcid"), circleId()},
                  {QStringLiteral("cruid"), SessionStore::memberId()},
                  {QStringLiteral("type"), QStringLiteral("5")}},
      [self, ticket](const QVariant &reply, const WebResponse &, const WebError &) {
        // take() decides whether this answer still counts and is given the way to ask again; when
        // it refuses, the answer is dropped without touching the list.
        if (!self || !self->loads_.take(ticket, [&] { self->initData(); })) return;
        // A refused or failed load keeps the list as it was, silently.
        if (!circleDetailSucceeded(reply)) return;
        QVariantList members;
        // Entries that are not maps are left out, so the row count matches the records that can be
        // shown.
        for (const QVariant &v : reply.toMap().value(QStringLiteral("Data")).toList())
          if (Value::isMap(v)) members << v;
        self->dataSource_ = members;
        if (self->YQButton_) {
          self->YQButton_->hide();
          self->YQButton_->setParent(nullptr);
          self->YQButton_->deleteLater();
          self->YQButton_ = nullptr;
        }
        self->sortData();
        if (self->tableView_) self->tableView_->reloadData();
      });
}

// Sorts by yl, highest first, exchanging whenever a later role is greater than the one at i. Equal
// roles are not exchanged with each other, yet their order is not kept: A with 1, B with 1 and C
// with 2 end as C, B, A, because C changes places with A. The work grows with the square of the
// member count.
void CircleDetailViewController::sortMembers(QVariantList &members) {
  // The roles are read once; the exchanges then move roles and records alike.
  const qsizetype n = members.size();
  std::vector<qint64> roles;
  roles.resize(size_t(n));
  for (qsizetype i = 0; i < n; ++i) roles[size_t(i)] = Value::longLongValue(members.at(i).toMap().value(QStringLiteral("yl")));
  for (qsizetype i = 0; i < n; ++i)
    for (qsizetype j = i; j < n; ++j) {
      if (roles[size_t(j)] <= roles[size_t(i)]) continue;
      std::swap(roles[size_t(i)], roles[size_t(j)]);
      members.swapItemsAt(i, j);
    }
}

void CircleDetailViewController::sortData() { sortMembers(dataSource_); }

int CircleDetailViewController::numberOfRowsInSection(ui::TableView *, int) { return int(dataSource_.size()); }

double CircleDetailViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) { return 60; }

ui::TableViewCell *CircleDetailViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                     const ui::IndexPath &indexPath) {
  auto *cell = static_cast<PersonTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(kCellId, indexPath));
  cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
  const int row = indexPath.row;
  const QVariantMap member = dataSource_.value(row).toMap();

  cell->nameLabel()->setText(Value::text(member.value(QStringLiteral("yl3"))));
  UIImageViewHeadImage::imageWithUsername(cell->headerView(), Value::str(member.value(QStringLiteral("cruid"))),
                                          ui::Image::named(QStringLiteral("moren")));

  // A reused row keeps its two buttons; each use sets them up afresh, so a
  // row never shows the buttons of its earlier member.
  auto *role = cell->contentView()->findChild<ui::Button *>(kCircleRoleName, Qt::FindDirectChildrenOnly);
  auto *remove = cell->contentView()->findChild<ui::Button *>(kCircleRemoveName, Qt::FindDirectChildrenOnly);
  // The two buttons are made together, so a missing role button means that the remove button is
  // missing too.
  if (!role) {
    QPointer<CircleDetailViewController> self(this);
    role = new ui::Button(cell->contentView());
    role->setObjectName(kCircleRoleName);
    QFont font = role->font();
    font.setPixelSize(15);
    role->setFont(font);
    role->setTitleColor(Qt::white);
    role->setCornerRadius(5);
    remove = new ui::Button(cell->contentView());
    remove->setObjectName(kCircleRemoveName);
    remove->setTitle(QStringLiteral("删除"));
    remove->setTitleColor(Qt::white);
    remove->setBackgroundColor(kCircleRoleGrey);
    remove->setCornerRadius(5);
    // Connected once, when the buttons are made. The handler passes the button itself and the row
    // is read from its tag at the tap, so a reused cell needs no new connection.
    for (ui::Button *b : {role, remove})
      connect(b, &ui::Button::clicked, this, [self, b] {
        if (self) self->buttonPressed(b);
      });
  }
  role->setProperty(CircleMemberCell::kRoleOnly, false);
  role->setTitle(kCircleMakeManager, ui::Button::State::Normal);
  role->setTitle(kCircleDropManager, ui::Button::State::Selected);
  role->setSelected(false);
  role->setEnabled(true);
  role->setBackgroundColor(kCircleRoleBlue);
  // The tag carries the row plus a base that tells the two buttons apart; buttonPressed() takes
  // the base off again. It must be renewed whenever the row's number changes.
  role->setTag(row + kRoleTag);
  remove->setTag(row + kRemoveTag);

  const qint64 yl = Value::longLongValue(member.value(QStringLiteral("yl")));
  // A label-like button: the role shown, no taps, 70 points further right.
  auto roleOnly = [&](const QString &title) {
    // Both states get the title, so the label reads the same whether or not the button is
    // selected.
    role->setTitle(title, ui::Button::State::Normal);
    role->setTitle(title, ui::Button::State::Selected);
    role->setEnabled(false);
    role->setProperty(CircleMemberCell::kRoleOnly, true);
  };
  // A yl of 3 is the creator, who is shown as a label even to a viewer with can_; 2 is a manager,
  // and other values are ordinary members.
  if (yl == 3) {
    roleOnly(QStringLiteral("创建者"));
  } else if (yl == 2) {
    if (can_) {
      // Selected brings up the "取消管理员" title, and changeRole() later reads the same flag to know
      // that the tap is a dismissal.
      role->setSelected(true);
      role->setBackgroundColor(kCircleRoleGrey);
    } else {
      roleOnly(QStringLiteral("管理员"));
    }
  }
  // A viewer without can_ sees no button on an ordinary member and just the label on managers and
  // the creator. With can_, ordinary members and managers get both buttons, while the creator
  // keeps the label and cannot be removed here.
  role->setVisible(yl == 3 || yl == 2 || can_);
  remove->setVisible(can_ && yl != 3);
  // The role-only flag acts on the geometry only inside layoutSubviews(), and a reused cell whose
  // width stays the same may get no new layout by itself, so it is run by hand.
  static_cast<CircleMemberCell *>(cell)->layoutSubviews();
  return cell;
}

void CircleDetailViewController::buttonPressed(ui::Button *sender) {
  if (!sender) return;
  const int tag = sender->tag();
  // The remove range is tested first, as its tags also pass the role test below. kRoleTag plus the
  // highest row must therefore stay under kRemoveTag, or a role tap would be taken for a removal.
  if (tag >= kRemoveTag) return removeMember(tag - kRemoveTag);
  if (tag >= kRoleTag) changeRole(sender, tag - kRoleTag);
}

void CircleDetailViewController::changeRole(ui::Button *button, int row) {
  if (row < 0 || row >= dataSource_.size()) return;
  const QVariantMap member = dataSource_.at(row).toMap();
  const QString name = Value::str(member.value(QStringLiteral("yl3")));
  // Fixed at the tap, so that the question, the request and the handling of the answer agree even
  // if the button's state changes while they are under way.
  const bool dismissing = button->isSelected();
  const QString question = dismissing ? QStringLiteral("确定取消 %1 的管理员吗?").arg(name)
                                      : QStringLiteral("确定设置 %1 为管理员吗?").arg(name);
  QPointer<CircleDetailViewController> self(this);
  QPointer<ui::Button> guard(button);
  // The callbacks keep the cruid and not the row, since a load may reorder the list before the
  // member confirms or the server answers.
  const QString target = Value::str(member.value(QStringLiteral("cruid")));
  UIAlertControllerShow::showWithMessage(
      question, this,
      [self, guard, target, dismissing] {
        if (!self) return;
        // Keeps a second tap from sending the change again while this one is out.
        if (guard) guard->setEnabled(false);
        ApiHttpClient::sharedClient()->POST(
            HostConfig::apiHost() + QStringLiteral("API/MyCirclesAction"),
            QVariantMap{{QStringLiteral("mcid"), self->circleId()},
                        {QStringLiteral("cruid"), target},
                        {QStringLiteral("type"), dismissing ? QStringLiteral("2") : QStringLiteral("1")}},
            [self, guard, target, dismissing](const QVariant &reply, const WebResponse &, const WebError &) {
              if (!self) return;
              // Stays -1 when the member is no longer in the list; the change may still have
              // succeeded, but then there is no record to update.
              qsizetype row = -1;
              for (qsizetype i = 0; i < self->dataSource_.size(); ++i)
                if (Value::str(self->dataSource_.at(i).toMap().value(QStringLiteral("cruid"))) == target) row = i;
              // The button may serve another row by now (rows are reused).
              const bool sameRow = guard && row >= 0 && guard->tag() == int(row) + kRoleTag;
              // Comes before the result is looked at, so that a refused change can be tried again.
              if (sameRow) guard->setEnabled(true);
              if (!circleDetailSucceeded(reply)) return self->showHint(QStringLiteral("设置失败"));
              // Marks list requests still under way as older than this change, so their answers do
              // not bring back the former role.
              self->loads_.changed();
              self->showHint(QStringLiteral("设置成功"));
              if (sameRow) {
                guard->setSelected(!dismissing);
                guard->setBackgroundColor(dismissing ? kCircleRoleBlue : kCircleRoleGrey);
              }
              // The list keeps the new role too, and its row shows it: a list
              // that landed meanwhile may have given the button another row.
              if (row >= 0) {
                QVariantMap m = self->dataSource_.at(row).toMap();
                // The values are those cellForRowAtIndexPath reads: 1 shows an ordinary member, 2
                // a manager. The record keeps its place for now, as sorting happens only when a
                // list is loaded.
                m.insert(QStringLiteral("yl"), dismissing ? 1 : 2);
                self->dataSource_[row] = m;
                if (!sameRow && self->tableView_) self->tableView_->reloadData();
              }
            });
      },
      [] {});
}

void CircleDetailViewController::removeMember(int row) {
  if (row < 0 || row >= dataSource_.size()) return;
  const QVariantMap member = dataSource_.at(row).toMap();
  const QString target = Value::str(member.value(QStringLiteral("cruid")));
  QPointer<CircleDetailViewController> self(this);
  UIAlertControllerShow::showWithMessage(
      QStringLiteral("确定删除 %1 吗?").arg(Value::str(member.value(QStringLiteral("yl3")))), this,
      [self, target] {
        if (!self) return;
        ApiHttpClient::sharedClient()->POST(
            HostConfig::apiHost() + QStringLiteral("API/MyCirclesAction"),
            QVariantMap{{QStringLiteral("mcid"), self->circleId()},
                        {QStringLiteral("cruid"), target},
                        {QStringLiteral("type"), QStringLiteral("3")}},
            [self, target](const QVariant &reply, const WebResponse &, const WebError &) {
              if (!self) return;
              if (!circleDetailSucceeded(reply)) return self->showHint(QStringLiteral("删除失败"));
              // Without this, a list asked for before the removal could put the member back.
              self->loads_.changed();
              // The row may have moved while the request was out: find the member again.
              for (qsizetype i = 0; i < self->dataSource_.size(); ++i)
                if (Value::str(self->dataSource_.at(i).toMap().value(QStringLiteral("cruid"))) == target)
                  return self->memberRemoved(int(i), target);
              // With -1 there is no row left to delete, but the member was removed on the server,
              // so the caller's block and the chat group still have to follow.
              self->memberRemoved(-1, target);
            });
      },
      [] {});
}

// Runs once the server has confirmed the removal: first the list and table, then the caller's
// block, then the chat group. A row of -1 skips the first step only.
void CircleDetailViewController::memberRemoved(int row, const QString &member) {
  if (row >= 0) {
    dataSource_.removeAt(row);
    if (tableView_) {
      tableView_->deleteRowsAtIndexPaths({ui::IndexPath{0, row}}, ui::TableView::RowAnimation::Left);
      // The rows below have moved up, but their buttons still carry the old row in their tags:
      // after row 2 is deleted, the member from row 3 stands in row 2 with tags for 3. Reloading
      // sets them afresh, so a tap does not reach the wrong member.
      tableView_->reloadData();
    }
  }
  if (needRefreshCircleDetailBlock_) needRefreshCircleDetailBlock_(true);
  // Without a chat group there is nothing more to wait for, so success is reported at once;
  // otherwise the hint waits for the chat service's answer.
  if (groupID_.isEmpty()) return showHint(QStringLiteral("删除成员成功..."));
  QPointer<CircleDetailViewController> self(this);
  chat().removeGroupMembersAsync({member}, groupID_, [self](const ImGroup &, const ImError &error) {
    // The member stays in the chat group on an error; nothing is said.
    if (self && !error.isError()) self->showHint(QStringLiteral("删除成员成功..."));
  });
}

void CircleDetailViewController::rightItemPressed() {
  pages::FriendChooser chooser{.type = pages::FriendChooser::kAddToCircle,
                               .groupMemberArr = dataSource_,
                               .circleId = circleId(),
                               .groupID = groupID_};
  QPointer<CircleDetailViewController> self(this);
  chooser.addFriendsToCircleSuccessedBlock = [self](bool added) {
    // Nothing is reloaded when the chooser reports that no one was added.
    if (!self || !added) return;
    self->initData();
    if (self->needRefreshCircleDetailBlock_) self->needRefreshCircleDetailBlock_(true);
  };
  pages::push(this, chooser);
}

void CircleDetailViewController::addNewFreinds() {
  // The choice comes back through didChsedPersons(), as this page is the picker's delegate.
  pages::push(this, pages::PersonPicker{.delegate = this});
}

void CircleDetailViewController::didChsedPersons(const QVariantList &persons) {
  QStringList names, ids;
  for (const QVariant &v : persons) {
    names << Value::str(v.toMap().value(QStringLiteral("name")));
    // The picker's records spell the key "cruID", unlike the "cruid" of the member list; map keys
    // are case-sensitive, so the two cannot be exchanged.
    ids << Value::str(v.toMap().value(QStringLiteral("cruID")));
  }
  // One request carries all the invited: ids 7 and 9 go out as "7,9".
  const QString joinedIds = ids.join(QLatin1Char(','));
  QPointer<CircleDetailViewController> self(this);
  UIAlertControllerShow::showWithMessage(
      QStringLiteral("确定添加%1等好友吗？").arg(names.join(QLatin1Char(','))), this,
      [self, joinedIds] {
        if (self) self->invite(joinedIds);
      },
      [] {});
}

void CircleDetailViewController::invite(const QString &ids) {
  QPointer<CircleDetailViewController> self(this);
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("API/MyCirclesAddPersons"),
      QVariantMap{{QStringLiteral("mcid"), circleId()}, {QStringLiteral("cruids"), ids}},
      [self](const QVariant &reply, const WebResponse &, const WebError &) {
        if (!self) return;
        if (!circleDetailSucceeded(reply)) return self->showHint(QStringLiteral("邀请失败"));
        // Only the reply's success is used, so the new members come from a fresh load and appear
        // once that has answered.
        self->initData();
        self->showHint(QStringLiteral("邀请成功"));
      });
}

void CircleDetailViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
  // The table may still show a row that the list no longer has, and at() must not be called
  // outside the list.
  if (indexPath.row < 0 || indexPath.row >= dataSource_.size()) return;
  const QString member = Value::str(dataSource_.at(indexPath.row).toMap().value(QStringLiteral("cruid")));
  pages::push(this, pages::MemberDetail{.cruid = member});
}
