/*
 * Shows two lists of people behind a two-part strip, those the member follows and those who follow
 * him, and lets him follow or unfollow from a row. Both lists are requested together, and each
 * reply is stored in its own array whichever list is on screen. A tap on the follow button changes
 * the button at once and marks both loads as outdated; the arrays are edited only when the host
 * agrees. The entries of loads_ decide whether a reply is used, dropped or requested again, so an
 * old answer cannot undo a newer tap.
 */
#include "MyAttentionViewController.h"

#include <QEvent>

#include <algorithm>

#include "ApiHttpClient.h"
#include "FollowedIdList.h"
#include "HostConfig.h"
#include "IdentityHeaders.h"
#include "FriendChoiceEntry.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "NavigationController.h"
#include "PageOpener.h"
#include "PullRefresh.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "TabStrip.h"
#include "UIImageViewHeadImage.h"
#include "Value.h"
#include "WebError.h"

namespace {
// The same person is a separate map in each list, so entries are matched by this id and not by
// comparing whole maps.
QString attentionIdOf(const QVariant &entry) { return Value::str(entry.toMap().value(QStringLiteral("cruID"))); }

// The follow button's state: "selected" means followed. The row never flips
// it itself; the page does.
void setAttentionSelected(QPushButton *button, bool on) {
  // The state lives in a dynamic property of the button, which the tap handler reads back. A
  // button that was never set reads as not followed.
  button->setProperty("selected", on);
  button->setText(on ? QStringLiteral("已关注") : QStringLiteral("+关注"));
}
bool attentionSelected(const QPushButton *button) { return button->property("selected").toBool(); }

// Gives the first match, or -1 when the person is not in the list; callers test for that before
// they index.
qsizetype attentionIndexOf(const QVariantList &list, const QString &id) {
  for (qsizetype i = 0; i < list.size(); ++i)
    if (attentionIdOf(list[i]) == id) return i;
  return -1;
}
}  // namespace

MyAttentionViewController::MyAttentionViewController(QObject *parent) : BaseRootViewController(parent) {
  setTitle(QStringLiteral("关注者"));
  // The strip sits right below the navigation bar.
  setEdgesForExtendedLayout(EdgeBottom);
}

// The table may still be alive while the page is being destroyed. Without this it could ask a
// half-destroyed page for rows.
MyAttentionViewController::~MyAttentionViewController() {
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

void MyAttentionViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("关注者"));
  QWidget *root = view();
  root->setStyleSheet(QStringLiteral("background:white;"));
  auto *strip = new TabStrip({QStringLiteral("我关注的"), QStringLiteral("关注我的")}, root);
  strip->setSegmentEdgeInsets(10, 10);
  strip->setScrollEnabled(true);
  strip->setTitleColor(Qt::black);
  strip->setSelectedTitleColor(QColor(0, 93, 180, 204));
  strip->setSelectionIndicatorColor(QColor(0, 93, 180, 204));
  // Selected before the change action is set, so this first selection cannot reach the handler and
  // its hint about an empty list.
  strip->setSelectedSegmentIndex(0);
  QPointer<MyAttentionViewController> self(this);
  strip->setIndexChangeAction([self](TabStrip *s) {
    if (self) self->segmentedControlChangedValue(s->selectedSegmentIndex());
  });
  segmentControl_ = strip;

  auto *table = new ui::TableView(ui::TableView::Style::Plain, root);
  table->setBackgroundColor(Qt::white);
  table->setRowHeight(PersonTableViewCell::kRowHeight);
  // cellForRowAtIndexPath casts what it dequeues under this id to PersonTableViewCell without a
  // check, so the factory must go on making that type.
  table->registerCellFactory(kCellId, [] {
    auto *cell = new PersonTableViewCell(ui::TableViewCell::CellStyle::Default, kCellId);
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    return cell;
  });
  auto *footer = new QWidget;
  footer->resize(0, 0);
  table->setTableFooterView(footer);
  table->setDataSource(this);
  table->setDelegate(this);
  tableView_ = table;
  // The pull is not ended here but in the reply handler of getDataWithPragma, once an answer has
  // been accepted.
  PullRefresh::addPullDown(table, [self] {
    if (self) self->getData();
  });
}

void MyAttentionViewController::viewDidLayoutSubviews() {
  // The strip across the top, the list below it to the page's bottom.
  const int w = view()->width();
  // The strip takes the top 44, so a page 600 high leaves 556 for the list. The lower bound of 0
  // covers a view that has not been given its size yet.
  if (tableView_) tableView_->setGeometry(0, 44, w, std::max(0, view()->height() - 44));
  if (segmentControl_) segmentControl_->setGeometry(0, 0, w, 44);
}

void MyAttentionViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  // Both lists load again at every visit.
  if (tableView_) {
    // Loading normally goes through the pull control, whose action calls getData. If a pull is
    // already showing, the lists are requested directly instead.
    if (PullRefresh *pull = PullRefresh::of(tableView_)) {
      if (PullRefresh::isPullingDown(tableView_)) getData();
      else pull->beginPullDown();
    }
  }
}

// Before the strip exists this counts as the first list, the people the member follows.
int MyAttentionViewController::selected() const { return segmentControl_ ? segmentControl_->selectedSegmentIndex() : 0; }

// Type "1" fills the list at index 0, the followed people, and type "2" the one at index 1, the
// followers.
void MyAttentionViewController::getData() {
  getDataWithPragma(QStringLiteral("1"));
  getDataWithPragma(QStringLiteral("2"));
}

void MyAttentionViewController::getDataWithPragma(const QString &type) {
  ui::StatusHud::showBusyText(QStringLiteral("稍后..."));
  ApiHttpClient *client = ApiHttpClient::sharedClient();
  // The identity headers let the host check that "cruid" is the member himself.
  for (const IdentityHeaders::Field &f : IdentityHeaders::compute(IdentityHeaders::Way::Handle))
    client->setValue(f.value, f.name);
  const QVariantMap params{{QStringLiteral("cruid"), SessionStore::memberId()}, {QStringLiteral("type"), type}};
  const int index = type == QLatin1String("1") ? 0 : 1;
  // Each list has its own ticket sequence, so the two replies may come back in either order
  // without disturbing each other.
  const quint64 ticket = loads_[index].leave();
  QPointer<MyAttentionViewController> self(this);
  client->POST(HostConfig::apiHost() + QStringLiteral("API/GetCloseLyData"), params,
               [self, type, index, ticket](const QVariant &reply, const WebResponse &, const WebError &error) {
                 ui::StatusHud::hideStatus();
                 if (!self) return;
                 // Has to run before anything from the reply is used. The two cases that return
                 // leave the arrays alone and do not end the pull.
                 switch (self->loads_[index].land(ticket)) {
                   case ListLoads::Answer::Take:
                     break;
                   case ListLoads::Answer::LoadAgain:
                     // Asked before a follow the host has answered since.
                     return self->getDataWithPragma(type);
                   case ListLoads::Answer::Drop:
                     return;
                 }
                 if (self->tableView_) PullRefresh::endPullDown(self->tableView_);
                 // An error leaves the list from the last good load in place.
                 if (error) return self->showHint(QStringLiteral("服务器错误:%1").arg(error.description()));
                 // A missing Data, or one that is not a list, counts as an empty list and replaces
                 // what was there.
                 const QVariant data = reply.toMap().value(QStringLiteral("Data"));
                 const QVariantList list = data.typeId() == QMetaType::QVariantList ? data.toList() : QVariantList();
                 (index == 0 ? self->iAttentionData_ : self->attentionMeData_) = list;
                 // Both lists are loaded each time, so the hint is held back for the one not on
                 // screen; it appears when the member switches to it.
                 if (list.isEmpty() && self->selected() == index) self->showEmptyHint(index);
                 if (self->tableView_) self->tableView_->reloadData();
               });
}

void MyAttentionViewController::showEmptyHint(int index) {
  showHint(index == 0 ? QStringLiteral("您还没有关注别人呢") : QStringLiteral("您还没有被别人关注呢"));
}

// Switching sends no request, since both arrays are kept; the table only needs to read the other
// one.
void MyAttentionViewController::segmentedControlChangedValue(int index) {
  if ((index == 0 ? iAttentionData_ : attentionMeData_).isEmpty()) showEmptyHint(index);
  if (tableView_) tableView_->reloadData();
}

int MyAttentionViewController::numberOfRowsInSection(ui::TableView *, int) { return int(dataSource().size()); }

double MyAttentionViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) {
  return PersonTableViewCell::kRowHeight;
}

ui::TableViewCell *MyAttentionViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                    const ui::IndexPath &indexPath) {
  auto *cell = static_cast<PersonTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(kCellId, indexPath));
  const QVariantMap entry = dataSource().value(indexPath.row).toMap();
  UIImageViewHeadImage::imageWithUsername(cell->headerView(), Value::str(entry.value(QStringLiteral("cruID"))),
                                          ui::Image::named(QStringLiteral("moren")));
  cell->nameLabel()->setText(Value::text(entry.value(QStringLiteral("yl3"))));
  // No sex sign when the record does not say.
  const QString sex = FriendChoiceEntry::sexIcon(entry.value(QStringLiteral("yl4")));
  // The null image is set on purpose: a reused cell would otherwise keep the sign of the person it
  // showed before.
  cell->badge(1)->setImage(sex.isEmpty() ? QImage() : ui::Image::named(sex));
  // The limit is inclusive: 601 gets the first picture, 600 the second.
  const bool bright = Value::longLongValue(entry.value(QStringLiteral("yl6"))) >= 601;
  cell->badge(2)->setImage(ui::Image::named(bright ? QStringLiteral("xinliang") : QStringLiteral("xinhui")));
  cell->badge(3)->setImage(ui::Image::named(QStringLiteral("shen")));
  cell->badge(4)->setImage(ui::Image::named(QStringLiteral("yinpai")));
  // The cell hands this entry back in attentionButtonPressedWithData, which is how the handler
  // knows whose button was tapped.
  cell->setData(entry);
  cell->setDelegate(this);
  QPushButton *button = cell->attentionButton();
  button->show();
  // Everyone in the first list is followed by definition, so yl5 matters only among the followers,
  // where 2 and 3 read as followed. followed() and unfollowed() write 2 and 4 there to match this
  // test.
  const qint64 relation = Value::longLongValue(entry.value(QStringLiteral("yl5")));
  const bool on = selected() == 0 || relation == 2 || relation == 3;
  setAttentionSelected(button, on);
  return cell;
}

void MyAttentionViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
  const QString id = attentionIdOf(dataSource().value(indexPath.row));
  pages::push(this, pages::StatusFeed{.type = pages::StatusFeed::kFollowedMemberFeed,
                                      .cruid = id,
                                      .hidesBottomBarWhenPushed = true});
}

void MyAttentionViewController::attentionButtonPressedWithData(const QVariantMap &data, QPushButton *sender) {
  QPointer<QPushButton> button(sender);
  // The wanted state is the opposite of what the button shows, so this has to be read before the
  // button is flipped.
  const bool follow = !attentionSelected(sender);
  const auto show = [button](bool on) {
    if (button) setAttentionSelected(button, on);
  };
  show(follow);  // flips at once
  // Lists asked before the tap would flip it back when they land: asked again.
  for (ListLoads &loads : loads_) loads.changed();
  QPointer<MyAttentionViewController> self(this);
  FollowedIdList::sendFollow(Value::str(data.value(QStringLiteral("cruID"))), follow,
                             [self, data, follow, show](bool ok) {
                               // The arrays have not been touched yet, so a refusal only has to
                               // turn the button back. That works even when the page has gone,
                               // because show holds nothing but the button.
                               if (!ok) return show(!follow);
                               if (!self) return;
                               if (follow) self->followed(data);
                               else self->unfollowed(data);
                             });
}

void MyAttentionViewController::followed(const QVariantMap &entry) {
  const QString id = attentionIdOf(entry);
  // A list asked again since the tap may hold him already.
  if (attentionIndexOf(iAttentionData_, id) < 0) iAttentionData_ << entry;
  const qsizetype at = attentionIndexOf(attentionMeData_, id);
  // Someone followed from the followers list stays there with yl5 set to 2, so the row is still
  // drawn as followed when it is next built. The table needs no reload, as the tapped button
  // already shows the new state.
  if (at >= 0) {
    QVariantMap copy = entry;
    copy.insert(QStringLiteral("yl5"), QStringLiteral("2"));
    attentionMeData_[at] = copy;
  }
}

void MyAttentionViewController::unfollowed(const QVariantMap &entry) {
  const QString id = attentionIdOf(entry);
  const qsizetype follower = attentionIndexOf(attentionMeData_, id);
  // The list on screen decides whether a row must leave the table. Among the followers the row
  // stays and only its relation changes; the person is also taken out of the other array, which
  // has no rows showing.
  if (selected() == 1) {
    if (follower >= 0) {
      QVariantMap copy = attentionMeData_[follower].toMap();
      copy.insert(QStringLiteral("yl5"), QStringLiteral("4"));
      attentionMeData_[follower] = copy;
    }
    const qsizetype mine = attentionIndexOf(iAttentionData_, id);
    if (mine >= 0) iAttentionData_.removeAt(mine);
  } else {
    // Whoever follows the member and was unfollowed no longer reads as followed
    // back, whatever relation the row's own entry carried.
    if (follower >= 0) {
      QVariantMap copy = attentionMeData_[follower].toMap();
      copy.insert(QStringLiteral("yl5"), QStringLiteral("4"));
      attentionMeData_[follower] = copy;
    }
    const qsizetype mine = attentionIndexOf(iAttentionData_, id);
    if (mine >= 0) {
      // The array shrinks before the table is told, because numberOfRowsInSection must already
      // report the new count. Removing index 3 of 5 leaves 4 entries, and then row 3 slides out.
      iAttentionData_.removeAt(mine);
      if (tableView_) tableView_->deleteRowsAtIndexPaths({ui::IndexPath{0, int(mine)}}, ui::TableView::RowAnimation::Left);
    }
  }
  // sendFollow has removed the id already; after the last one the whole list goes.
  if (iAttentionData_.isEmpty()) FollowedIdList::clear();
}
