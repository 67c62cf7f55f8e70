/*
 * Runs a page for choosing friends or group members and then does what its type asks: create a
 * group, return the choice to a delegate, add to a circle or group, or mention. Loaded entries are
 * sorted into sections; a tap on a row flips its flag and adds or removes the entry in the chosen
 * list, from which the strip of avatars is rebuilt. A change to that list has to be followed by
 * initScrollView, then setFrames, since the buttons carry list positions. The type has to be set
 * before the view loads, as it selects the title, the loader and the entry keys.
 */
#include "CreateGroupChooseFriendsViewController.h"

#include <QLabel>
#include <QWheelEvent>
#include <QScrollBar>
#include <QScrollArea>
#include <QPushButton>
#include <QResizeEvent>
#include <QRegion>
#include <QSet>

#include "ApiHttpClient.h"
#include "ApiRequestHandle.h"
#include "BarButtonItem.h"
#include "ChatSendHelper.h"
#include "Dispatch.h"
#include "FriendChoiceEntry.h"
#include "FriendSummary.h"
#include "ImChatService.h"
#include "SessionStore.h"
#include "TableViewSectionIndex.h"
#include "UIAlertControllerShow.h"
#include "AlertView.h"
#include "HostConfig.h"
#include "ImageNamed.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "RemoteImage.h"
#include "ViewAnimator.h"
#include "PageScroll.h"
#include "Screen.h"
#include "StatusHud.h"
#include "Util.h"
#include "Value.h"

namespace {
// The name and avatar keys of an entry: mode 4 keeps the member record's own.
QString chooserNameKey(int type) { return type == 4 ? QStringLiteral("yl3") : QStringLiteral("name"); }
QString chooserImageKey(int type) { return type == 4 ? QStringLiteral("yl2") : QStringLiteral("image"); }
// A missing or null value becomes an empty string, so no avatar is fetched for it and the name
// stays blank.
QString chooserText(const QVariant &v) { return !v.isValid() || Value::isNull(v) ? QString() : Value::str(v); }
// No avatar path: the placeholder alone, nothing fetched.
QUrl chooserAvatarUrl(const QString &path) { return path.isEmpty() ? QUrl() : Util::getPerImgUrl(path); }
}  // namespace

// ---------------------------------------------------------------- cell

ChooseFriendCell::ChooseFriendCell(const QString &reuseIdentifier)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier) {
  setSelectionStyle(SelectionStyle::None);
  auto label = [this]() {
    auto *l = new QLabel(contentView());
    l->setScaledContents(true);
    return l;
  };
  selectImg_ = label();
  iconImg_ = label();
  nameLabel_ = new QLabel(contentView());
  nameLabel_->setTextFormat(Qt::PlainText);
  maleOrFemale_ = label();
  xinyongWorth_ = label();
  trueNameImgView_ = label();
  isGoldenImgView_ = label();
  lineLabel_ = new QLabel(contentView());
  lineLabel_->setStyleSheet(QStringLiteral("background: rgb(222,222,222);"));
}

// Fills the row from one entry; the type has to be set first because it picks the name and image
// keys.
void ChooseFriendCell::setPerPersonDic(const QVariantMap &entry) {
  perPersonDic_ = entry;
  selectImg_->setPixmap(QPixmap::fromImage(ui::Image::named(
      Value::intValue(entry.value(QStringLiteral("isSelected"))) != 0 ? QStringLiteral("多选_选中")
                                                                      : QStringLiteral("多选_未选中"))));
  RemoteImage::setImage(iconImg_, chooserAvatarUrl(chooserText(entry.value(chooserImageKey(type_)))),
                        ui::Image::named(QStringLiteral("moren")));
  nameLabel_->setText(chooserText(entry.value(chooserNameKey(type_))));
  // Sex, credit, verified and medal, 15 square and 3 apart under the name,
  // each from the member's own record: no sex sign when it is unknown, no
  // verified mark without a verified identity.
  const QString icons[] = {
      FriendChoiceEntry::sexIcon(entry.value(QStringLiteral("yl4"))),
      Value::longLongValue(entry.value(QStringLiteral("yl6"))) >= 600 ? QStringLiteral("xinliang")
                                                                       : QStringLiteral("xinhui"),
      Value::intValue(entry.value(QStringLiteral("isOver"))) == 1 ? QStringLiteral("shen") : QString(),
      QStringLiteral("yinpai")};
  // Pairs each icon name with its label by position. An empty name clears the pixmap, so a reused
  // row does not keep the previous member's sign; credit 600 gives "xinliang" and 599 "xinhui".
  QLabel *views[] = {maleOrFemale_, xinyongWorth_, trueNameImgView_, isGoldenImgView_};
  for (int i = 0; i < 4; ++i) {
    views[i]->setPixmap(icons[i].isEmpty() ? QPixmap() : QPixmap::fromImage(ui::Image::named(icons[i])));
    views[i]->setProperty("imageName", icons[i]);
  }
  layoutSubviews();
}

// At scale 1 a row is 50 high, so the separator that layoutSubviews puts at y 49 is its last pixel
// line.
double ChooseFriendCell::cellHeight(double width) { return 30 * ui::Screen::scaledFor(width) + 20; }

void ChooseFriendCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // Sizes scale with the row's own width, so a row made at another width
  // and reused here is laid out, and its name's font set, for this one.
  const int w = width();
  const double r = ui::Screen::scaledFor(w);
  const double s30 = 30 * r;
  selectImg_->setGeometry(10, int(5 * r + 10), int(20 * r), int(20 * r));
  // QRect::right() is x plus width minus 1, so adding 11 leaves a gap of 10. At scale 1 the tick
  // spans x 10 to 29, the avatar starts at 40 and the name at 90.
  iconImg_->setGeometry(selectImg_->geometry().right() + 11, 5, int(s30 + 10), int(s30 + 10));
  iconImg_->setMask(QRegion(0, 0, int(s30 + 10), int(s30 + 10), QRegion::Ellipse));
  nameLabel_->setGeometry(iconImg_->geometry().right() + 11, int(8 * r), w / 2, int(14 * r) + 4);
  if (nameLabel_->font().pixelSize() != int(14 * r)) {
    QFont f = nameLabel_->font();
    f.setPixelSize(int(14 * r));
    nameLabel_->setFont(f);
  }
  // At scale 1 the name covers y 8 to 25, so the icons start at y 31, and their x runs 90, 108,
  // 126, 144.
  const int iconY = nameLabel_->geometry().bottom() + 1 + 5;
  QLabel *views[] = {maleOrFemale_, xinyongWorth_, trueNameImgView_, isGoldenImgView_};
  for (int i = 0; i < 4; ++i) views[i]->setGeometry(nameLabel_->x() + i * 18, iconY, 15, 15);
  lineLabel_->setGeometry(20, int(s30 + 19), std::max(0, w - 20), 1);
}

// ---------------------------------------------------------------- page

CreateGroupChooseFriendsViewController::CreateGroupChooseFriendsViewController(QObject *parent)
    : BaseRootViewController(parent) {
  setHidesBottomBarWhenPushed(true);
}

void CreateGroupChooseFriendsViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("选择好友"));
  setEdgesForExtendedLayout(EdgeNone);
  view()->setStyleSheet(QStringLiteral("background: rgb(230,230,230);"));
  // Indexed by type; the clamp keeps a type outside 0 to 4 inside the array, so 7 would take the
  // last title.
  static const char *const kTitles[] = {"创建", "完成", "添加", "添加", "完成"};
  navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(QString::fromUtf8(kTitles[std::clamp(type_, 0, 4)]),
                                                                ui::BarButtonItem::Style::Plain,
                                                                [this]() { leftBarButtonItemPressed(); }, this));
  auto *table = new ui::TableView(ui::TableView::Style::Plain, view());
  table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
  table->setDataSource(this);
  table->setDelegate(this);
  table->setBackgroundColor(Qt::white);
  friendsTable_ = table;
  sectionIndex_ = new ui::TableViewSectionIndex(table);
  // The strip must exist before setFrames, which returns early without it.
  initScrollView();
  setFrames();
  if (type_ == Mention)
    requestGroupMembers();
  else
    requestFriendsList();
}

ImChatService &CreateGroupChooseFriendsViewController::chat() const {
  return chat_ ? *chat_ : ChatSendHelper::chatService();
}

void CreateGroupChooseFriendsViewController::requestFriendsList() {
  ui::StatusHud::showBusyText(QStringLiteral("加载好友列表..."));
  // The page can be popped while a request runs, so the callbacks hold a guarded pointer. Each way
  // out hides the busy text, also when the page is gone, because nothing else here would take it
  // down.
  QPointer<CreateGroupChooseFriendsViewController> self(this);
  // A failed load says so; the page stays, empty.
  auto failed = [self]() {
    ui::StatusHud::hideStatus();
    if (self) self->showHint(QStringLiteral("好友列表加载失败"));
  };
  chat().fetchContactsAsync([self, failed](const ImContactList &contacts, const ImError &error) {
    if (!self) return ui::StatusHud::hideStatus();
    if (error.isError()) return failed();
    // No contacts is not a failure: the busy text goes and the table stays empty without a hint.
    if (contacts.isEmpty()) return ui::StatusHud::hideStatus();
    QStringList ids;
    for (const ImContact &c : contacts) ids << c.account;
    FriendSummary::fetchRoster(ids, [self, failed](const QVariantList &summaries, bool ok) {
      if (!self) return ui::StatusHud::hideStatus();
      if (!ok) return failed();
      QVariantList entries;
      for (const QVariant &v : summaries) entries << FriendChoiceEntry::fromSummary(v.toMap());
      self->sortSelectArray(entries);
      ui::StatusHud::hideStatus();
    });
  });
}

// Turns a flat list into the table's sections, first leaving out those who are already members
// when adding to a circle or group. An offer emptied this way still runs through to the reload, so
// the table shows no rows under the hint.
void CreateGroupChooseFriendsViewController::sortSelectArray(const QVariantList &entries) {
  QVariantList offer = entries;
  if (type_ == AddToCircle || type_ == AddToGroup) {
    // Ids compare as texts: "0123" is not "123".
    QSet<QString> members;
    if (type_ == AddToCircle)
      for (const QVariant &m : groupMemberArr_) members.insert(Value::text(m.toMap().value(QStringLiteral("cruid"))));
    else
      for (const QString &m : group_.memberAccounts) members.insert(m);
    offer.removeIf([&](const QVariant &e) { return members.contains(Value::text(e.toMap().value(QStringLiteral("cruID")))); });
    if (offer.isEmpty()) showHint(QStringLiteral("暂无更多好友了..."));
  }
  const FriendChoiceEntry::Sections sections = FriendChoiceEntry::section(offer, chooserNameKey(type_));
  friendsListArr_.clear();
  // The QVariant wrapper makes each section one element; appending the bare list would merge its
  // rows into the outer list.
  for (const QVariantList &rows : sections.rows) friendsListArr_.append(QVariant(rows));
  for (const QString &key : sections.keys)
    if (!sectionHeadsKeys_.contains(key)) sectionHeadsKeys_ << key;
  if (sectionIndex_) sectionIndex_->setTitles(sections.keys);
  if (friendsTable_) friendsTable_->reloadData();
}

// Flattens the sections back into one list in table order; += here joins the rows, unlike the
// wrapped append in sortSelectArray.
QVariantList CreateGroupChooseFriendsViewController::offeredEntries() const {
  QVariantList out;
  for (const QVariant &section : friendsListArr_) out += section.toList();
  return out;
}

// value() yields an empty default for an index out of range, so a stale path gives an empty map,
// which didSelectRowAtIndexPath ignores.
QVariantMap CreateGroupChooseFriendsViewController::entryAt(const ui::IndexPath &path) const {
  return friendsListArr_.value(path.section).toList().value(path.row).toMap();
}

void CreateGroupChooseFriendsViewController::setEntryAt(const ui::IndexPath &path, const QVariantMap &entry) {
  if (path.section < 0 || path.section >= friendsListArr_.size()) return;
  // The nested list comes out of its QVariant as a copy, so the changed rows have to be written
  // back.
  QVariantList rows = friendsListArr_[path.section].toList();
  if (path.row < 0 || path.row >= rows.size()) return;
  rows[path.row] = entry;
  friendsListArr_[path.section] = rows;
}

void CreateGroupChooseFriendsViewController::requestGroupMembers() {
  ui::StatusHud::showBusyText(QStringLiteral("加载中..."));
  // The sender does not mention himself: his own account is no choice.
  QStringList accounts = group_.memberAccounts;
  // The user may appear under either the session's member id or the chat login name, so both are
  // removed; an empty one is skipped.
  for (const QString &own : {SessionStore::memberId(), Value::text(chat().currentLogin().value(QStringLiteral("username")))})
    if (!own.isEmpty()) accounts.removeAll(own);
  if (accounts.isEmpty()) {
    ui::StatusHud::hideStatus();
    return;
  }
  const QVariantMap parameters{{QStringLiteral("ids"), accounts.join(QLatin1Char(','))},
                               {QStringLiteral("phone"), QStringLiteral("1")}};
  QPointer<CreateGroupChooseFriendsViewController> self(this);
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("mobile/InstantMessaging/GetImListByIMIDStr"), parameters,
      [self](const QVariant &reply, const WebResponse &, const WebError &error) {
        ui::StatusHud::hideStatus();
        // Anything but a list leaves the table as it is; items in the list that are not maps are
        // skipped below.
        if (!self || error.isError() || reply.typeId() != QMetaType::QVariantList) return;
        QVariantList members;
        for (const QVariant &v : reply.toList())
          if (Value::isMap(v)) members.append(v.toMap());
        self->sortSelectArray(members);
      });
}

namespace {
// The strip scrolls sideways: a mouse wheel's turn moves it along too.
struct ChooserStripWheel : QObject {
  QScrollArea *strip;
  // Owned by the strip, so the filter goes when the strip does.
  explicit ChooserStripWheel(QScrollArea *s) : QObject(s), strip(s) {}
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() != QEvent::Wheel) return false;
    const QPoint delta = static_cast<QWheelEvent *>(e)->angleDelta();
    QScrollBar *bar = strip->horizontalScrollBar();
    // One wheel notch is usually an angle delta of 120, which moves the strip 60 pixels; a
    // sideways delta is preferred when there is one. setValue keeps the result within the bar's
    // range.
    bar->setValue(bar->value() - (delta.x() ? delta.x() : delta.y()) / 2);
    return true;
  }
};
}  // namespace

// Builds the strip once, then on each call replaces the avatar buttons with new ones made from the
// chosen list. Their positions are left to setFrames.
void CreateGroupChooseFriendsViewController::initScrollView() {
  if (!friendsIconScroll_) {
    auto *strip = new QScrollArea(view());
    strip->setFrameShape(QFrame::NoFrame);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(false);
    auto *content = new QWidget;
    content->setStyleSheet(QStringLiteral("background: white;"));
    auto *line = new QLabel(content);
    line->setStyleSheet(QStringLiteral("background: rgb(222,222,222);"));
    lineLabel_ = line;
    strip->setWidget(content);
    strip->viewport()->installEventFilter(new ChooserStripWheel(strip));
    PageScroll::dragScroll(strip);
    stripContent_ = content;
    friendsIconScroll_ = strip;
  }
  // A click on one of these buttons can be what led here, so it must not be deleted on the spot.
  // Until deleteLater takes effect it is still a child, and tag -1 makes setFrames pass over it.
  for (QPushButton *b : stripContent_->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) {
    b->setProperty("tag", -1);
    b->hide();
    b->deleteLater();
  }
  for (int j = 0; j < choosenFriendsArr_.size(); ++j) {
    auto *button = new QPushButton(stripContent_);
    button->setProperty("tag", 100 + j);
    RemoteImage::setButtonBackground(
        button, chooserAvatarUrl(chooserText(choosenFriendsArr_[j].toMap().value(chooserImageKey(type_)))),
        ui::Image::named(QStringLiteral("moren")));
    // Capturing the position works only because the buttons are rebuilt after each change to the
    // chosen list.
    connect(button, &QPushButton::clicked, this, [this, j]() { choosenFriendsChanged(j); });
    button->show();
  }
}

void CreateGroupChooseFriendsViewController::viewDidLayoutSubviews() { setFrames(); }

void CreateGroupChooseFriendsViewController::setFrames() {
  if (!friendsTable_ || !friendsIconScroll_) return;
  // The strip and its avatars scale with the page's own width.
  const int w = view()->width();
  const double r = ui::Screen::scaledFor(w);
  const double stripH = 40 * r;
  // With nobody chosen the strip sits just above the page, at y -40 for scale 1, and the table
  // takes the whole height; with one chosen the strip is at 0 and the table starts at 40.
  const int y = choosenFriendsArr_.isEmpty() ? -int(stripH) : 0;
  const double s30 = 30 * r;
  for (QPushButton *button : stripContent_->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) {
    // Tags are 100 plus the position, so tag 102 is position 2 and at scale 1 sits at x 90; a
    // retired button's -1 gives -101 and is skipped.
    const int j = button->property("tag").toInt() - 100;
    if (j < 0) continue;
    const QRect frame(int(10 + j * (s30 + 10)), int(5 * r), int(s30), int(s30));
    if (button->geometry() == frame) continue;
    button->setGeometry(frame);
    // Round avatars: a style's radius does not clip the picture.
    button->setMask(QRegion(0, 0, int(s30), int(s30), QRegion::Ellipse));
    button->setStyleSheet(QStringLiteral("border-radius: %1px;").arg(int(15 * r)));
  }
  // The strip is as wide as the page; its content as wide as the avatars need.
  const int contentW = int(std::max(double(w), choosenFriendsArr_.size() * (s30 + 10)));
  friendsIconScroll_->setGeometry(0, y, w, int(stripH));
  // At scale 1 nine avatars need 9 * 40 = 360, so on a page 320 wide the strip can scroll by 40.
  if (stripContent_) stripContent_->resize(contentW, int(stripH));
  if (lineLabel_) lineLabel_->setGeometry(0, int(stripH) - 1, contentW, 1);
  const int top = y + int(stripH);
  friendsTable_->setGeometry(0, top, w, std::max(0, view()->height() - top));
}

// A friend just chosen past the strip's right edge slides into view.
void CreateGroupChooseFriendsViewController::slideStripToEnd() {
  auto *strip = qobject_cast<QScrollArea *>(friendsIconScroll_.data());
  if (!strip) return;
  QScrollBar *bar = strip->horizontalScrollBar();
  // The maximum reflects the content width set by setFrames, so that has to run first. Going from
  // 0 to 40, the bar stands at 20 when t is 0.5.
  const int from = bar->value(), to = bar->maximum();
  if (to == from) return;
  QPointer<QScrollBar> guard(bar);
  ui::ViewAnimator::animate(bar, kStripSlideSeconds, [guard, from, to](double t) {
    if (guard) guard->setValue(from + int((to - from) * t));
  });
}

int CreateGroupChooseFriendsViewController::numberOfSectionsInTableView(ui::TableView *) {
  return int(friendsListArr_.size());
}

QString CreateGroupChooseFriendsViewController::titleForHeaderInSection(ui::TableView *, int section) {
  return sectionHeadsKeys_.value(section);
}

double CreateGroupChooseFriendsViewController::heightForHeaderInSection(ui::TableView *, int) { return 22; }

int CreateGroupChooseFriendsViewController::numberOfRowsInSection(ui::TableView *, int section) {
  return int(friendsListArr_.value(section).toList().size());
}

ui::TableViewCell *CreateGroupChooseFriendsViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                               const ui::IndexPath &indexPath) {
  auto *cell = qobject_cast<ChooseFriendCell *>(tableView->dequeueReusableCellWithIdentifier(QStringLiteral("FRIENDLISTCELL")));
  if (!cell) cell = new ChooseFriendCell;
  cell->setType(type_);
  cell->setPerPersonDic(entryAt(indexPath));
  return cell;
}

double CreateGroupChooseFriendsViewController::heightForRowAtIndexPath(ui::TableView *tableView,
                                                                      const ui::IndexPath &) {
  return ChooseFriendCell::cellHeight(tableView->viewport()->width());
}

void CreateGroupChooseFriendsViewController::didSelectRowAtIndexPath(ui::TableView *tableView,
                                                                    const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
  QVariantMap entry = entryAt(indexPath);
  if (entry.isEmpty()) return;
  // This check does not look at the type, so in each mode a row without isOver 1 is kept out of
  // the chosen list.
  if (Value::intValue(entry.value(QStringLiteral("isOver"))) != 1) {
    showHint(QStringLiteral("该好友未实名认证，不能添加"));
    return;
  }
  const bool chosen = Value::intValue(entry.value(QStringLiteral("isSelected"))) != 0;
  // Whether to add or remove is decided by the chosen list, not by the row's flag: entries are
  // compared as whole maps without isSelected. Tapping a friend not in the list appends the entry
  // with flag 1; a second tap finds it and removes it.
  QVariantMap plain = entry;
  plain.remove(QStringLiteral("isSelected"));
  // An entry is the same member whatever its selection flag.
  qsizetype at = -1;
  for (qsizetype i = 0; i < choosenFriendsArr_.size(); ++i) {
    QVariantMap c = choosenFriendsArr_[i].toMap();
    c.remove(QStringLiteral("isSelected"));
    if (c == plain) at = i;
  }
  entry.insert(QStringLiteral("isSelected"), chosen ? 0 : 1);
  setEntryAt(indexPath, entry);
  if (at >= 0)
    choosenFriendsArr_.removeAt(at);
  else
    choosenFriendsArr_.append(entry);
  // The strip is rebuilt before it is measured, and measured before it slides.
  initScrollView();
  setFrames();
  if (at < 0) slideStripToEnd();
  tableView->reloadData();
}

// Called from an avatar in the strip: takes that entry out of the chosen list and clears the flag
// on its row, so the table's tick follows.
void CreateGroupChooseFriendsViewController::choosenFriendsChanged(int index) {
  if (index < 0 || index >= choosenFriendsArr_.size()) return;
  QVariantMap gone = choosenFriendsArr_[index].toMap();
  gone.remove(QStringLiteral("isSelected"));
  for (QVariant &section : friendsListArr_) {
    // rows and e are copies, so each level is assigned back; without that the tick would remain in
    // the table.
    QVariantList rows = section.toList();
    for (QVariant &v : rows) {
      QVariantMap e = v.toMap();
      QVariantMap plain = e;
      plain.remove(QStringLiteral("isSelected"));
      if (plain != gone) continue;
      e.insert(QStringLiteral("isSelected"), 0);
      v = e;
    }
    section = rows;
  }
  choosenFriendsArr_.removeAt(index);
  initScrollView();
  setFrames();
  if (friendsTable_) friendsTable_->reloadData();
}

void CreateGroupChooseFriendsViewController::setButtonEnabled(bool enabled) {
  if (ui::BarButtonItem *item = navigationItem()->rightBarButtonItem()) item->setEnabled(enabled);
}

QStringList CreateGroupChooseFriendsViewController::chosenIds() const {
  QStringList ids;
  for (const QVariant &v : choosenFriendsArr_) ids << Value::text(v.toMap().value(QStringLiteral("cruID")));
  return ids;
}

QStringList CreateGroupChooseFriendsViewController::createForm() const {
  QStringList ids = chosenIds();
  // Sorted so that the same friends ticked in another order give the same form. The order is by
  // text: "7" and "12" become "12,7".
  ids.sort();
  return {QStringLiteral("groupCreate"), groupNameStr_, ids.join(QLatin1Char(','))};
}

QStringList CreateGroupChooseFriendsViewController::addForm(const QString &groupId) const {
  QStringList ids = chosenIds();
  ids.sort();
  return {QStringLiteral("groupAdd"), groupId, ids.join(QLatin1Char(','))};
}

void CreateGroupChooseFriendsViewController::popLater(double seconds) {
  QPointer<CreateGroupChooseFriendsViewController> self(this);
  // The user may leave by hand during the delay, so both the page and its navigation controller
  // are checked before the pop.
  Dispatch::after(seconds, [self]() {
    if (self && self->navigationController()) self->navigationController()->popViewController(true);
  });
}

// The button on the right of the bar calls this. Types that finish at once set confirmed_ here;
// where a reply is awaited it is left unset and the button is enabled again on failure, so the
// user can retry.
void CreateGroupChooseFriendsViewController::leftBarButtonItemPressed() {
  if (confirmed_) return;
  switch (type_) {
    case CreateGroup:
      if (choosenFriendsArr_.size() < 2) {
        auto *alert = new ui::AlertView(QString(), QStringLiteral("请至少选择两个好友"), nullptr, QStringLiteral("确定"), {});
        alert->show();
        return;
      }
      return createGroup();
    case ReturnToDelegate: {
      if (!delegate_) return;
      confirmed_ = true;
      setButtonEnabled(false);
      CreateGroupChooseFriendsViewControllerDelegate *d = delegate_;
      // The chosen list and the delegate are copied to locals before the pop, as the page may not
      // survive it.
      const QVariantList chosen = choosenFriendsArr_;
      if (navigationController()) navigationController()->popViewController(true);
      d->didSelectedSomeBuddys(chosen);
      return;
    }
    case AddToCircle:
    case AddToGroup:
      if (choosenFriendsArr_.isEmpty()) return showHint(QStringLiteral("请选择好友"));
      setButtonEnabled(false);
      // After a circle request that succeeded, a retry goes straight to the group, so the friends
      // are not sent to the circle twice.
      if (type_ == AddToCircle && !circleDone_) return requestAddFriendsToCircle();
      return requestAddFriendsToGroup();
    case Mention:
    default:
      confirmed_ = true;
      setButtonEnabled(false);
      if (atSomebodyBlock_) atSomebodyBlock_(choosenFriendsArr_);
      return popLater(kMentionPopDelay);
  }
}

void CreateGroupChooseFriendsViewController::createGroup() {
  // Rows and avatars are frozen along with the button, so the choice cannot be changed by taps
  // while the request runs.
  view()->setEnabled(false);
  setButtonEnabled(false);
  ui::StatusHud::showBusyText(QStringLiteral("创建中..."));
  // The form is taken before sending and captured, so the answer reaches ops_ under the same form
  // that its id was asked for with.
  const QStringList form = createForm();
  QPointer<CreateGroupChooseFriendsViewController> self(this);
  // Told again when the host made it after the member was told it failed.
  chat().makeGroupAsync(
      groupNameStr_, QString(), chosenIds(), QString(), ImGroupSettings{500, 0},
      [self, form](const ImGroup &group, const ImError &error) {
        ui::StatusHud::hideStatus();
        if (self) self->groupCreated(group, error, form);
      },
      ops_.idFor(form));
}

void CreateGroupChooseFriendsViewController::groupCreated(const ImGroup &group, const ImError &error,
                                                          const QStringList &form) {
  view()->setEnabled(true);
  if (error.isError()) {
    ops_.answered(form, error);
    setButtonEnabled(true);
    return UIAlertControllerShow::showWithMessage(error.description(), this, {});
  }
  // Made (perhaps after the member was told it failed): no second tap, and
  // the operation's id is kept until he has been told, after whatever alert
  // is up, so a tap before that could only send the same operation again.
  confirmed_ = true;
  setButtonEnabled(false);
  QPointer<CreateGroupChooseFriendsViewController> self(this);
  const auto told = [self, form, error] {
    if (self) self->ops_.answered(form, error);
  };
  UIAlertControllerShow::showOutcome(QStringLiteral("%1创建成功").arg(group.title), this, [self, group]() {
    if (!self) return;
    auto backToGroups = [self]() {
      // Returns to the second controller on the stack, index 1, whatever lies between it and this
      // page; a stack of one is left alone.
      ui::NavigationController *nav = self ? self->navigationController() : nullptr;
      if (nav && nav->viewControllers().size() > 1) nav->popToViewController(nav->viewControllers().at(1), true);
    };
    if (self->groupIconStr_.isEmpty()) {
      if (self->createQunSuccessedBlock_) self->createQunSuccessedBlock_(true);
      return backToGroups();
    }
    // With a picture, the page leaves only when the upload has answered, while the success block
    // at the end runs without waiting for that answer.
    self->HTTPRequest()->requestWithURL(
        QStringLiteral("API/SettingQunHeaderImg"),
        {{QStringLiteral("qunId"), group.groupId}, {QStringLiteral("base64"), self->groupIconStr_}},
        ApiRequestHandle::POST, QString(), QString(), QString(), [self, backToGroups](const QVariant &reply, bool) {
          if (!self) return;
          // The group exists either way; a failed picture is said, never a stuck page.
          if (Value::intValue(reply.toMap().value(QStringLiteral("Result"))) != 1)
            self->showHint(QStringLiteral("群头像上传失败"));
          backToGroups();
        });
    if (self->createQunSuccessedBlock_) self->createQunSuccessedBlock_(true);
  }, told);
}

// The first of two steps when groupID_ is set: a success here goes on to requestAddFriendsToGroup,
// otherwise the page pops after a delay. The button was disabled by the caller and is enabled
// again only on failure.
void CreateGroupChooseFriendsViewController::requestAddFriendsToCircle() {
  QPointer<CreateGroupChooseFriendsViewController> self(this);
  HTTPRequest()->requestWithURL(
      QStringLiteral("/API/AddMyCirclePerson"),
      {{QStringLiteral("cruid"), SessionStore::memberId()},
       {QStringLiteral("mcid"), circleId_},
       {QStringLiteral("ids"), chosenIds().join(QLatin1Char(','))},
       {QStringLiteral("type"), QStringLiteral("4")}},
      ApiRequestHandle::POST, QString(), QStringLiteral("请稍等..."), QString(), [self](const QVariant &reply, bool) {
        if (!self) return;
        if (Value::intValue(reply.toMap().value(QStringLiteral("Result"))) != 1) {
          self->showHint(QStringLiteral("添加失败"));
          return self->setButtonEnabled(true);
        }
        self->circleDone_ = true;
        self->showHint(QStringLiteral("添加成功"));
        if (self->addFriendsToCircleSuccessedBlock_) self->addFriendsToCircleSuccessedBlock_(true);
        if (!self->groupID_.isEmpty()) return self->requestAddFriendsToGroup();
        self->popLater(kAddedPopDelay);
      });
}

void CreateGroupChooseFriendsViewController::requestAddFriendsToGroup() {
  ui::StatusHud::showBusyText(QStringLiteral("添加中..."));
  const QString groupId = group_.groupId.isEmpty() ? groupID_ : group_.groupId;
  // A circle's group is known here by its id only.
  const QString welcome = group_.title.isEmpty() ? QStringLiteral("欢迎加入群聊")
                                                 : QStringLiteral("欢迎加入%1").arg(group_.title);
  const QStringList form = addForm(groupId);
  QPointer<CreateGroupChooseFriendsViewController> self(this);
  chat().addGroupMembersAsync(
      chosenIds(), groupId, welcome,
      [self, form](const ImGroup &, const ImError &error) {
        ui::StatusHud::hideStatus();
        if (!self) return;
        // ops_ is told on success and failure alike, here without waiting for the message to be
        // seen, unlike groupCreated.
        self->ops_.answered(form, error);
        if (error.isError()) {
          self->showHint(QStringLiteral("添加失败"));
          return self->setButtonEnabled(true);
        }
        self->confirmed_ = true;
        // When this follows the circle step, that step's own block has already reported the
        // success; a set groupID_ keeps the group block from running as well.
        if (self->groupID_.isEmpty() && self->addFriendsToGroupSuccessedBlock_)
          self->addFriendsToGroupSuccessedBlock_(true);
        self->showHint(QStringLiteral("添加成功"));
        self->popLater(kAddedPopDelay);
      },
      ops_.idFor(form));
}
