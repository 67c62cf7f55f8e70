/*
 * Shows the stored friend requests as a table in which the member accepts, refuses, opens or
 * deletes them. The rows come from dataSource_, a copy of the store that is read when the view
 * loads and again on "buddysDidChanged"; an answer or a deletion changes the copy and then writes
 * the whole list back. A tapped button goes through buttonPressed to the chat service, whose reply
 * reaches answered, where the entry gets its new type. Rows are reused, so the answer controls
 * carry dynamic properties by which putControls finds and replaces them and the layout code places
 * them.
 */
#include "TheNewFreindsViewController.h"

#include <QLabel>
#include <QPushButton>

#include "BarButtonItem.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ChatSendHelper.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NewFriendEntry.h"
#include "NotificationCenter.h"
#include "PageOpener.h"
#include "PersonTableViewCell.h"
#include "RemoteImage.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "Value.h"

namespace {
// The answer controls a row holds, found again when the row is filled anew.
const char *const kNewFriendControl = "newFriendControl";
const char *const kNewFriendCruID = "newFriendCruID";
// How far a control's left edge lies from the row's right edge.
const char *const kNewFriendRightInset = "newFriendRightInset";

// The mark set here is what lets putControls remove the button later and placeNewFriendControls
// move it. The caller still has to set the member id, the geometry and the right inset.
QPushButton *newFriendAnswerButton(const QString &title, const QColor &color, QWidget *parent) {
  auto *b = new QPushButton(title, parent);
  b->setProperty(kNewFriendControl, true);
  b->setStyleSheet(QStringLiteral("QPushButton{color:white; border:none; border-radius:6px; font-size:13px;"
                                  " background:rgba(%1,%2,%3,0.8);}")
                       .arg(color.red())
                       .arg(color.green())
                       .arg(color.blue()));
  return b;
}

// Puts the answer controls at the row's right edge, as wide as it is now.
void placeNewFriendControls(QWidget *contentView) {
  // Only the x position changes; y and size stay as putControls set them. In a row 375 wide, an
  // inset of 60 puts the left edge at 315 and an inset of 120 puts it at 255.
  const int w = contentView->width();
  for (QObject *child : contentView->children())
    if (child->property(kNewFriendControl).toBool())
      if (auto *c = qobject_cast<QWidget *>(child)) c->move(w - child->property(kNewFriendRightInset).toInt(), c->y());
}

// A request's row: its controls follow the row's width when the list's
// width changes, as the row's own parts do.
class NewFriendCell final : public PersonTableViewCell {
 public:
  using PersonTableViewCell::PersonTableViewCell;
  void layoutSubviews() override {
    // The base class lays out first, so the controls are placed against the content width it
    // leaves.
    PersonTableViewCell::layoutSubviews();
    placeNewFriendControls(contentView());
  }
};
}  // namespace

TheNewFreindsViewController::TheNewFreindsViewController(QObject *parent) : BaseRootViewController(parent) {
  setEdgesForExtendedLayout(EdgeBottom);
}

TheNewFreindsViewController::~TheNewFreindsViewController() {
  // The observer added in viewDidLoad captures a bare this, so it has to go before the page does.
  // The table belongs to the root view and may outlive the page, hence the cleared data source and
  // delegate; tableView_ is null if the table went first.
  NotificationCenter::defaultCenter().removeObserver(this);
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

void TheNewFreindsViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("新的朋友"));
  NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("buddysDidChanged"),
                                                  [this](const Notification &) { buddysDidChanged(); });
  QPointer<TheNewFreindsViewController> self(this);
  navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(QStringLiteral("编辑"), ui::BarButtonItem::Style::Plain,
                                                                [self]() {
                                                                  if (self) self->edittableView();
                                                                },
                                                                this));
  dataSource_ = NewFriendEntry::stored();

  QWidget *root = view();
  root->setStyleSheet(QStringLiteral("background:white;"));
  auto *table = new ui::TableView(ui::TableView::Style::Plain, root);
  table->setBackgroundColor(Qt::white);
  table->setRowHeight(PersonTableViewCell::kRowHeight);
  // Every cell under kCellId is made here, which is what makes the cast in cellForRowAtIndexPath
  // valid. Another cell type under this id must also derive from PersonTableViewCell.
  table->registerCellFactory(kCellId, [] { return new NewFriendCell(ui::TableViewCell::CellStyle::Default, kCellId); });
  auto *footer = new QWidget;
  footer->resize(0, 0);
  table->setTableFooterView(footer);
  table->setDataSource(this);
  table->setDelegate(this);
  tableView_ = table;
  root->installEventFilter(this);
  table->reloadData();
}

void TheNewFreindsViewController::viewDidLayoutSubviews() {
  // The list fills the page at every size.
  if (tableView_) tableView_->setGeometry(view()->rect());
}

void TheNewFreindsViewController::viewWillDisappear(bool animated) {
  // The tab bar comes back with the page that shows it (hidesBottomBarWhenPushed).
  BaseRootViewController::viewWillDisappear(animated);
}

void TheNewFreindsViewController::edittableView() {
  if (!tableView_) return;
  // The new state is worked out once and used for both the table and the button, so they can't
  // disagree. The title names what the next tap does: "完成" while editing, "编辑" otherwise.
  const bool editing = !tableView_->isEditing();
  tableView_->setEditing(editing, true);
  if (ui::BarButtonItem *item = navigationItem()->rightBarButtonItem())
    item->setTitle(editing ? QStringLiteral("完成") : QStringLiteral("编辑"));
}

void TheNewFreindsViewController::buddysDidChanged() {
  // Replacing the whole copy drops no change made on this page, because answers and deletions are
  // written to the store as soon as they are applied.
  dataSource_ = NewFriendEntry::stored();
  if (tableView_) tableView_->reloadData();
}

int TheNewFreindsViewController::numberOfRowsInSection(ui::TableView *, int) { return int(dataSource_.size()); }

bool TheNewFreindsViewController::canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &) { return true; }

ui::TableViewCell *TheNewFreindsViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                      const ui::IndexPath &indexPath) {
  auto *cell = static_cast<PersonTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(kCellId, indexPath));
  const QVariantMap entry = dataSource_.value(indexPath.row).toMap();
  const QString image = Value::text(entry.value(QStringLiteral("image")));
  // An entry without an image passes an empty address, not the bare host, which would look like a
  // real one.
  RemoteImage::setImage(cell->headerView(), image.isEmpty() ? QString() : HostConfig::apiHost() + image,
                        ui::Image::named(QStringLiteral("moren")));
  cell->nameLabel()->setText(Value::text(entry.value(QStringLiteral("name"))));
  cell->detail()->setText(Value::text(entry.value(QStringLiteral("message"))));
  putControls(cell, entry);
  return cell;
}

void TheNewFreindsViewController::putControls(PersonTableViewCell *cell, const QVariantMap &entry) {
  // A row shows only the controls of its own entry.
  for (QObject *child : cell->contentView()->children()) {
    if (!child->property(kNewFriendControl).toBool()) continue;
    // deleteLater leaves the old control among the children until the event loop runs, so it is
    // unmarked and hidden at once; otherwise it would still be placed and seen beside the new
    // ones. Deleting it directly would change the child list while this loop walks it.
    child->setProperty(kNewFriendControl, false);
    static_cast<QWidget *>(child)->hide();
    child->deleteLater();
  }
  const QString cruID = Value::text(entry.value(QStringLiteral("cruID")));
  const qint64 type = Value::longLongValue(entry.value(QStringLiteral("type")));
  // Type 2 is a request still waiting, 1 an accepted one and 0 a refused one. Any other value
  // leaves the row without controls.
  if (type == 2) {
    QPointer<TheNewFreindsViewController> self(this);
    QPushButton *refuse = newFriendAnswerButton(QStringLiteral("拒绝"), QColor(200, 25, 12), cell->contentView());
    QPushButton *accept = newFriendAnswerButton(QStringLiteral("接受"), QColor(37, 179, 58), cell->contentView());
    for (QPushButton *b : {refuse, accept}) {
      b->setProperty(kNewFriendCruID, cruID);
      // The handler reads the member id from the button itself, so a row filled anew for another
      // entry can't send the old one's id.
      QObject::connect(b, &QPushButton::clicked, this, [self, b]() {
        if (self) self->buttonPressed(b);
      });
      // Qt keeps a child added to an already visible parent hidden until it is shown, as happens
      // when a row is reused.
      b->show();
    }
    // Centred at (width - 35, 20) and (width - 95, 20).
    refuse->setGeometry(0, 20 - 12, 50, 25);
    // The inset is the centre's distance from the right edge plus half the width of 50. At a row
    // width of 375, "拒绝" spans 315 to 365 and "接受" 255 to 305, which leaves a gap of 10.
    refuse->setProperty(kNewFriendRightInset, 35 + 25);
    accept->setGeometry(0, 20 - 12, 50, 25);
    accept->setProperty(kNewFriendRightInset, 95 + 25);
    placeNewFriendControls(cell->contentView());
    return;
  }
  if (type != 1 && type != 0) return;
  auto *label = new QLabel(type == 1 ? QStringLiteral("已接受") : QStringLiteral("已拒绝"), cell->contentView());
  label->setProperty(kNewFriendControl, true);
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet(QStringLiteral("color:#aaaaaa; font-size:13px; background:transparent;"));
  label->setGeometry(0, 20 - 15, 60, 30);
  // With a width of 60 the label is centred 70 from the right edge: in a row 375 wide it spans 275
  // to 335.
  label->setProperty(kNewFriendRightInset, 70 + 30);
  placeNewFriendControls(cell->contentView());
  label->show();
}

QString TheNewFreindsViewController::cruIDOf(const QPushButton *button) {
  return button ? button->property(kNewFriendCruID).toString() : QString();
}

void TheNewFreindsViewController::buttonPressed(QPushButton *button) {
  // One answer at a time: a second tap while the host answers does nothing.
  if (!button || answering_) return;
  // The id and the choice are copied out now, since a reload may have deleted the button by the
  // time the host answers. The choice is read from the title, so the text here must match the one
  // given in putControls.
  const QString cruID = cruIDOf(button);
  const bool accept = button->text() == QStringLiteral("接受");
  answering_ = true;
  // The form identifies the operation to ops_: the same answer to the same member gives the same
  // form, while accepting and refusing one member give different ones.
  const QStringList form{accept ? QStringLiteral("contactAccept") : QStringLiteral("contactReject"), cruID};
  QPointer<TheNewFreindsViewController> self(this);
  // Told again when the host took it after the member was told it failed.
  auto done = [self, cruID, accept, form](const ImError &error) {
    if (!self) return;
    // Cleared on failure as well, or no button on the page would work again.
    self->answering_ = false;
    self->ops_.answered(form, error);
    self->answered(cruID, accept ? QStringLiteral("1") : QStringLiteral("0"), !error.isError());
  };
  ImChatService &chat = chat_ ? *chat_ : ChatSendHelper::chatService();
  if (accept) chat.acceptContactRequest(cruID, done, ops_.idFor(form));
  else chat.rejectContactRequest(cruID, QStringLiteral("1"), done, ops_.idFor(form));
}

void TheNewFreindsViewController::answered(const QString &cruID, const QString &type, bool ok) {
  if (ok) {
    // The entry is looked up by member id because the list may have been reloaded or shortened
    // while the host was answering. Its index at the time of the tap could now mean another
    // request.
    int at = -1;
    for (int i = 0; i < dataSource_.size(); ++i)
      if (Value::text(dataSource_[i].toMap().value(QStringLiteral("cruID"))) == cruID) at = i;
    if (at >= 0) {
      QVariantMap entry = dataSource_[at].toMap();
      // The answered entry moves to the head. With A and B waiting and C accepted, accepting B
      // gives B accepted, A waiting, C accepted.
      entry.insert(QStringLiteral("type"), type);
      dataSource_.removeAt(at);
      dataSource_.prepend(entry);
    }
    showHint(QStringLiteral("操作成功"));
    if (type == QLatin1String("1") && delegate_) delegate_->userDidAccept();
  } else {
    showHint(QStringLiteral("操作失败"));
  }
  NewFriendEntry::store(dataSource_);
  if (tableView_) tableView_->reloadData();
}

void TheNewFreindsViewController::commitEditingStyle(ui::TableView *tableView, ui::TableViewCell::EditingStyle style,
                                                     const ui::IndexPath &indexPath) {
  // removeAt needs a valid index, so a row the list no longer has is ignored.
  if (style != ui::TableViewCell::EditingStyle::Delete || indexPath.row < 0 || indexPath.row >= dataSource_.size()) return;
  // The entry leaves the list before its row leaves the table, so numberOfRowsInSection already
  // gives the shorter count when the table asks.
  dataSource_.removeAt(indexPath.row);
  NewFriendEntry::store(dataSource_);
  tableView->deleteRowsAtIndexPaths({indexPath}, ui::TableView::RowAnimation::Left);
}

void TheNewFreindsViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, false);
  const QString cruID = Value::text(dataSource_.value(indexPath.row).toMap().value(QStringLiteral("cruID")));
  pages::push(this, pages::MemberDetail{.cruid = cruID});
}
