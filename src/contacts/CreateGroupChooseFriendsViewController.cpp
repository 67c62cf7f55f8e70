/*
 * Lists people with check marks and keeps a strip of the chosen ones' avatars above the table.
 * friendsListArr_ holds the rows with their isSelected flag, and choosenFriendsArr_ holds the
 * chosen entries in the order they were picked. A tap on a row or on an avatar updates both lists,
 * then rebuilds the strip, lays out the page and reloads the table. In Mention mode the rows are
 * fetched from the server and the bar button hands the choice to atSomebodyBlock_. The type and
 * the group must be set before the view loads, because viewDidLoad() reads them.
 */
#include "CreateGroupChooseFriendsViewController.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include "ApiHttpClient.h"
#include "BarButtonItem.h"
#include "Dispatch.h"
#include "FitScreen.h"
#include "HostConfig.h"
#include "ImageNamed.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "RemoteImage.h"
#include "Screen.h"
#include "StatusHud.h"
#include "Util.h"
#include "Value.h"

namespace {
// The name and avatar keys of an entry: mode 4 keeps the member record's own.
QString chooserNameKey(int type) { return type == 4 ? QStringLiteral("yl3") : QStringLiteral("name"); }
QString chooserImageKey(int type) { return type == 4 ? QStringLiteral("yl2") : QStringLiteral("image"); }
// Invalid and null values become an empty string, which chooserAvatarUrl() in turn maps to an
// empty URL.
QString chooserText(const QVariant &v) { return !v.isValid() || Value::isNull(v) ? QString() : Value::str(v); }
double chooserScaled(double v) { return FitScreen::floatFromIphone5Float(v); }
// No avatar path: the placeholder alone, nothing fetched.
QUrl chooserAvatarUrl(const QString &path) { return path.isEmpty() ? QUrl() : Util::getPerImgUrl(path); }
}  // namespace

// ---------------------------------------------------------------- cell

ChooseFriendCell::ChooseFriendCell(const QString &reuseIdentifier)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier) {
  setSelectionStyle(SelectionStyle::None);
  selectImg_ = new QLabel(contentView());
  selectImg_->setScaledContents(true);
  iconImg_ = new QLabel(contentView());
  iconImg_->setScaledContents(true);
  nameLabel_ = new QLabel(contentView());
}

// Reads type_ to pick the name and avatar keys, so setType() has to come first. The frames are set
// here too, from left to right, each starting from the one before.
void ChooseFriendCell::setPerPersonDic(const QVariantMap &entry) {
  perPersonDic_ = entry;
  const double s30 = chooserScaled(30);
  // With a scale of 1 the mark covers 15 to 35 vertically, the middle of a row 50 high.
  selectImg_->setGeometry(10, int(chooserScaled(5) + 10), int(chooserScaled(20)), int(chooserScaled(20)));
  selectImg_->setPixmap(QPixmap::fromImage(ui::Image::named(
      Value::intValue(entry.value(QStringLiteral("isSelected"))) != 0 ? QStringLiteral("多选_选中")
                                                                      : QStringLiteral("多选_未选中"))));
  // QRect::right() is x + width - 1, so adding 11 leaves a gap of 10. At scale 1 the mark ends at
  // pixel 29 and the avatar starts at 40.
  iconImg_->setGeometry(selectImg_->geometry().right() + 11, 5, int(s30 + 10), int(s30 + 10));
  RemoteImage::setImage(iconImg_, chooserAvatarUrl(chooserText(entry.value(chooserImageKey(type_)))),
                        ui::Image::named(QStringLiteral("moren")));
  nameLabel_->setGeometry(iconImg_->geometry().right() + 11, int(chooserScaled(8)), int(ui::Screen::width() / 2),
                          int(chooserScaled(14)) + 4);
  QFont f = nameLabel_->font();
  f.setPixelSize(int(chooserScaled(14)));
  nameLabel_->setFont(f);
  nameLabel_->setText(chooserText(entry.value(chooserNameKey(type_))));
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
  static const char *const kTitles[] = {"创建", "完成", "添加", "添加", "完成"};
  // The clamp keeps the index inside the five titles whatever type was set. The right button is
  // served by leftBarButtonItemPressed(), despite that method's name.
  navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(QString::fromUtf8(kTitles[std::clamp(type_, 0, 4)]),
                                                                ui::BarButtonItem::Style::Plain,
                                                                [this]() { leftBarButtonItemPressed(); }, this));
  auto *table = new ui::TableView(ui::TableView::Style::Plain, view());
  table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
  table->setDataSource(this);
  table->setDelegate(this);
  table->setBackgroundColor(Qt::white);
  friendsTable_ = table;
  // Must come before setFrames(), which returns at once while the table or the strip does not
  // exist.
  initScrollView();
  setFrames();
  // Lays the page out again when its view changes size. The filter is a child of the page and goes
  // away with it, and returning false lets the view handle the event as usual.
  struct Relayout : QObject {
    CreateGroupChooseFriendsViewController *page;
    explicit Relayout(CreateGroupChooseFriendsViewController *p) : QObject(p), page(p) {}
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::Resize) page->setFrames();
      return false;
    }
  };
  view()->installEventFilter(new Relayout(this));
  if (type_ == Mention) requestGroupMembers();
}

void CreateGroupChooseFriendsViewController::requestGroupMembers() {
  ui::StatusHud::showBusyText(QStringLiteral("加载中..."));
  if (group_.memberAccounts.isEmpty()) {
    ui::StatusHud::hideStatus();
    return;
  }
  // The accounts travel as one comma-separated value: "a1" and "b2" are sent as "a1,b2".
  const QVariantMap parameters{{QStringLiteral("ids"), group_.memberAccounts.join(QLatin1Char(','))},
                               {QStringLiteral("phone"), QStringLiteral("1")}};
  // The reply may arrive after the page is gone; the QPointer is null by then, where a captured
  // this would dangle.
  QPointer<CreateGroupChooseFriendsViewController> self(this);
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("mobile/InstantMessaging/GetImListByIMIDStr"), parameters,
      [self](const QVariant &reply, const WebResponse &, const WebError &error) {
        // Comes before the checks below, so the busy text disappears on an error, on an unexpected
        // reply and when the page no longer exists.
        ui::StatusHud::hideStatus();
        // A reply that is not a list leaves the rows as they are. In a list, elements that are not
        // maps are skipped.
        if (!self || error.isError() || reply.typeId() != QMetaType::QVariantList) return;
        for (const QVariant &v : reply.toList())
          if (Value::isMap(v)) self->friendsListArr_.append(v.toMap());
        if (self->friendsTable_) self->friendsTable_->reloadData();
      });
}

void CreateGroupChooseFriendsViewController::initScrollView() {
  // The strip and its line are created once and reused; the avatar buttons are rebuilt on every
  // call.
  if (!friendsIconScroll_) {
    auto *strip = new QWidget(view());
    strip->setStyleSheet(QStringLiteral("background: white;"));
    auto *line = new QLabel(strip);
    line->setStyleSheet(QStringLiteral("background: rgb(222,222,222);"));
    lineLabel_ = line;
    friendsIconScroll_ = strip;
  }
  // Deletion is deferred because this can run inside the clicked signal of one of these buttons,
  // through choosenFriendsChanged(). Deleting that button directly would destroy it while it is
  // still emitting.
  for (QPushButton *b : friendsIconScroll_->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) b->deleteLater();
  const double s30 = chooserScaled(30);
  for (int j = 0; j < choosenFriendsArr_.size(); ++j) {
    auto *button = new QPushButton(friendsIconScroll_);
    button->setProperty("tag", 100 + j);
    // At scale 1 an avatar takes 30 plus a gap of 10, so the third one (j = 2) starts at 90.
    button->setGeometry(int(10 + j * (s30 + 10)), int(chooserScaled(5)), int(s30), int(s30));
    button->setStyleSheet(QStringLiteral("border-radius: %1px;").arg(int(chooserScaled(15))));
    RemoteImage::setButtonBackground(
        button, chooserAvatarUrl(chooserText(choosenFriendsArr_[j].toMap().value(chooserImageKey(type_)))),
        ui::Image::named(QStringLiteral("moren")));
    // The captured j is a position in choosenFriendsArr_, valid until that list changes. Any code
    // that adds or removes an entry must therefore call initScrollView() afterwards.
    connect(button, &QPushButton::clicked, this, [this, j]() { choosenFriendsChanged(j); });
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    button->show();
  }
}

void CreateGroupChooseFriendsViewController::setFrames() {
  if (!friendsTable_ || !friendsIconScroll_) return;
  const int w = view()->width();
  const double stripH = chooserScaled(40);
  // With nobody chosen the strip sits just above the view and the table takes the full height. At
  // scale 1 that is y = -40 and top = 0; with one person chosen it is y = 0 and top = 40.
  const int y = choosenFriendsArr_.isEmpty() ? -int(stripH) : 0;
  const double s30 = chooserScaled(30);
  // At least as wide as the view, and wider once the avatars need it: at scale 1 and width 320,
  // nine people give 9 * 40 = 360.
  const int contentW = std::max(double(w), choosenFriendsArr_.size() * (s30 + 10));
  friendsIconScroll_->setGeometry(0, y, contentW, int(stripH));
  if (lineLabel_) lineLabel_->setGeometry(0, int(stripH) - 1, contentW, 1);
  const int top = y + int(stripH);
  // The lower bound of 0 avoids a negative height while the view is shorter than the strip.
  friendsTable_->setGeometry(0, top, w, std::max(0, view()->height() - top));
}

int CreateGroupChooseFriendsViewController::numberOfRowsInSection(ui::TableView *, int) {
  return int(friendsListArr_.size());
}

ui::TableViewCell *CreateGroupChooseFriendsViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                               const ui::IndexPath &indexPath) {
  auto *cell = qobject_cast<ChooseFriendCell *>(tableView->dequeueReusableCellWithIdentifier(QStringLiteral("FRIENDLISTCELL")));
  if (!cell) cell = new ChooseFriendCell;
  // Set on reused cells as well, and before the entry, since setPerPersonDic() chooses its keys by
  // type.
  cell->setType(type_);
  // value() yields an invalid variant for a row out of range, which becomes an empty map and a
  // blank cell.
  cell->setPerPersonDic(friendsListArr_.value(indexPath.row).toMap());
  return cell;
}

double CreateGroupChooseFriendsViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) {
  // The avatar's height of chooserScaled(30) + 10 plus 5 above and 5 below.
  return chooserScaled(30) + 20;
}

// Toggles one person. An entry whose isOver is not 1 is refused with a hint before either list is
// touched.
void CreateGroupChooseFriendsViewController::didSelectRowAtIndexPath(ui::TableView *tableView,
                                                                    const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row < 0 || indexPath.row >= friendsListArr_.size()) return;
  QVariantMap entry = friendsListArr_[indexPath.row].toMap();
  if (Value::intValue(entry.value(QStringLiteral("isOver"))) != 1) {
    showHint(QStringLiteral("该好友未实名认证，不能添加"));
    return;
  }
  const bool chosen = Value::intValue(entry.value(QStringLiteral("isSelected"))) != 0;
  QVariantMap plain = entry;
  plain.remove(QStringLiteral("isSelected"));
  // An entry is the same member whatever its selection flag.
  qsizetype at = -1;
  for (qsizetype i = 0; i < choosenFriendsArr_.size(); ++i) {
    QVariantMap c = choosenFriendsArr_[i].toMap();
    c.remove(QStringLiteral("isSelected"));
    // Maps are compared by their whole content, so two records that differ in any other key count
    // as different people.
    if (c == plain) at = i;
  }
  entry.insert(QStringLiteral("isSelected"), chosen ? 0 : 1);
  // entry is a copy, so the new flag has to be written back for the reloaded row to show it.
  friendsListArr_[indexPath.row] = entry;
  // Whether the person is already in choosenFriendsArr_ decides between removing and adding, not
  // the old flag. An added entry carries isSelected = 1, and atSomebodyBlock_ receives it that
  // way.
  if (at >= 0)
    choosenFriendsArr_.removeAt(at);
  else
    choosenFriendsArr_.append(entry);
  initScrollView();
  // The first person added and the last one removed move the strip in or out, so the table's frame
  // has to be worked out again.
  setFrames();
  tableView->reloadData();
}

// Removes the person behind an avatar in the strip. The range check also covers a click from an
// outdated button whose position no longer exists.
void CreateGroupChooseFriendsViewController::choosenFriendsChanged(int index) {
  if (index < 0 || index >= choosenFriendsArr_.size()) return;
  QVariantMap gone = choosenFriendsArr_[index].toMap();
  gone.remove(QStringLiteral("isSelected"));
  // Iterates by reference so that v = e changes the stored row. Every row with the same content is
  // cleared, so duplicates do not stay checked.
  for (QVariant &v : friendsListArr_) {
    QVariantMap e = v.toMap();
    QVariantMap plain = e;
    plain.remove(QStringLiteral("isSelected"));
    if (plain != gone) continue;
    e.insert(QStringLiteral("isSelected"), 0);
    v = e;
  }
  choosenFriendsArr_.removeAt(index);
  initScrollView();
  setFrames();
  if (friendsTable_) friendsTable_->reloadData();
}

void CreateGroupChooseFriendsViewController::leftBarButtonItemPressed() {
  if (type_ != Mention || confirmed_) return;
  // The page stays up for kMentionPopDelay after the press, and this flag keeps a second press
  // from calling the block and scheduling the pop again.
  confirmed_ = true;
  if (ui::BarButtonItem *item = navigationItem()->rightBarButtonItem()) item->setEnabled(false);
  if (atSomebodyBlock_) atSomebodyBlock_(choosenFriendsArr_);
  // The page may be closed during the delay, so both the page and its navigation controller are
  // checked before the pop.
  QPointer<CreateGroupChooseFriendsViewController> self(this);
  Dispatch::after(kMentionPopDelay, [self]() {
    if (self && self->navigationController()) self->navigationController()->popViewController(true);
  });
}
