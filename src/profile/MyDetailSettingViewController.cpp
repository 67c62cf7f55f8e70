/*
 * Builds the settings list, one section for each entry, and keeps its switches in step with the
 * preferences and the API host. A tap on a check row flips the mark, writes the preference and
 * sends the switches; a failed answer puts the old value back unless the member has changed it
 * since. The button rows hand their clicks to methods of the same class, some of which live in
 * MyDetailSettingAccount.cpp. The section number ties it all together: it picks the title, the
 * preferences key, the kind of cell and the action.
 */
#include "MyDetailSettingViewController.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "ChatSendHelper.h"
#include "Dispatch.h"
#include "LoginManager.h"
#include "MeService.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "BarButtonItem.h"
#include "PageOpener.h"
#include "Preferences.h"
#include "SessionStore.h"
#include "SubmitAdvanceViewController.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "Value.h"

const QString MyDetailSettingViewController::kServiceAccount = QStringLiteral("6209");
const QString MyDetailSettingViewController::kFailedHint = QStringLiteral("数据请求失败,请重试");

namespace {
constexpr double kSettingRowHeight = 44;
constexpr double kSettingSectionGap = 10;

// A button row: its 200-point button in the middle of the row's own width,
// placed again whenever the list gives the row another width.
class SettingButtonCell : public ui::TableViewCell {
 public:
  using ui::TableViewCell::TableViewCell;
  // Set by cellForRowAtIndexPath after the cell is made, so a layout before that finds it null and
  // skips it.
  QPointer<QPushButton> button;

 protected:
  void layoutSubviews() override {
    ui::TableViewCell::layoutSubviews();
    // In a row 360 wide the button starts at 180 - 100 = 80. From the top it starts at 2, which
    // with its height of 40 leaves 2 below in a row of 44.
    if (button) button->setGeometry(width() / 2 - 100, 22 - 20, 200, 40);
  }
};
}  // namespace

MyDetailSettingViewController::MyDetailSettingViewController(QObject *parent) : BaseRootViewController(parent) {
  setEdgesForExtendedLayout(EdgeBottom);
}

ImChatService &MyDetailSettingViewController::chat() const { return ChatSendHelper::chatService(); }

void MyDetailSettingViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("设置"));
  navigationItem()->setBackBarButtonItem(new ui::BarButtonItem(QString(), ui::BarButtonItem::Style::Plain, {}, this));
  initializeUserInterface();
}

void MyDetailSettingViewController::viewWillDisappear(bool animated) {
  BaseRootViewController::viewWillDisappear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(false);
}

// Makes the list on first use, together with the layout that stretches it over the page. Both
// belong in the same branch, as a Qt widget takes only one layout.
ui::TableView *MyDetailSettingViewController::tableView() {
  if (!tableView_) {
    tableView_ = new ui::TableView(ui::TableView::Style::Plain, view());
    tableView_->setBackgroundColor(QColor(239, 239, 239));
    tableView_->setSectionHeaderHeight(kSettingSectionGap);
    auto *layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tableView_);
  }
  return tableView_;
}

void MyDetailSettingViewController::initializeUserInterface() {
  // The order must match the Section enum, since a section number is used directly as the index
  // here: entry 5, "修改密码", is ChangePassword. The number of entries is also the number of
  // sections.
  dataSource_ = {QStringLiteral("可通过证件号搜索到我"), QStringLiteral("可通过手机号搜索到我"),
                 QStringLiteral("允许别人查看我的信用"), QStringLiteral("开启我的人脸识别功能"),
                 QStringLiteral("开启最新消息提醒模式"), QStringLiteral("修改密码"),
                 QStringLiteral("清除缓存"),          QStringLiteral("联系我们"),
                 QStringLiteral("意见反馈"),          QStringLiteral("退出登录")};
  ui::TableView *table = tableView();
  table->setDelegate(this);
  table->setDataSource(this);
  table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setTableFooterView(new QWidget);
  table->show();
  table->reloadData();
}

// These strings are the names under which the choices are stored; renaming one would make the
// switch forget its value and show as on.
QString MyDetailSettingViewController::switchKey(int section) {
  switch (section) {
    case CodeSearch: return QStringLiteral("sousuo_code");
    case PhoneSearch: return QStringLiteral("sousuo");
    case ShowCredit: return QStringLiteral("chakan");
    case FaceSearch: return QStringLiteral("shibie");
    case NewMessageAlert: return QStringLiteral("tongzhi");
    default: return {};
  }
}

// A switch with no stored value counts as on, so only a stored value other than 1 shows the row
// without its mark.
bool MyDetailSettingViewController::showsCheck(int section) const {
  const QVariant stored = Preferences::standard().objectForKey(switchKey(section));
  return Value::isMissing(stored) || Value::longLongValue(stored) == 1;
}

int MyDetailSettingViewController::numberOfSectionsInTableView(ui::TableView *) { return int(dataSource_.size()); }
// One row to a section lets the section header height serve as the gap between the rows.
int MyDetailSettingViewController::numberOfRowsInSection(ui::TableView *, int) { return 1; }
double MyDetailSettingViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) {
  return kSettingRowHeight;
}

ui::TableViewCell *MyDetailSettingViewController::cellForRowAtIndexPath(ui::TableView *,
                                                                         const ui::IndexPath &indexPath) {
  const int section = indexPath.section;
  // The comparison relies on the enum listing the five switches first. The same test decides below
  // which cells may be cast to SettingButtonCell, so the two must change together.
  auto *cell = section <= NewMessageAlert
                   ? new ui::TableViewCell(ui::TableViewCell::CellStyle::Default, QStringLiteral("wodecell"))
                   : new SettingButtonCell(ui::TableViewCell::CellStyle::Default, QStringLiteral("wodecell"));
  cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
  QFont font = cell->textLabel()->font();
  font.setPixelSize(14);
  cell->textLabel()->setFont(font);
  cell->textLabel()->setAlignment(Qt::AlignCenter);
  if (section <= NewMessageAlert) {
    cell->textLabel()->setText(dataSource_.value(section));
    cell->setAccessoryType(showsCheck(section) ? ui::TableViewCell::AccessoryType::Checkmark
                                               : ui::TableViewCell::AccessoryType::None);
    return cell;
  }
  auto *button = new QPushButton(dataSource_.value(section), cell->contentView());
  button->setObjectName(QStringLiteral("settingButton%1").arg(section));
  static_cast<SettingButtonCell *>(cell)->button = button;
  // A first place from the width the cell has now; layoutSubviews moves the button once the list
  // gives the row its real width.
  button->setGeometry(cell->width() / 2 - 100, 22 - 20, 200, 40);
  const QString colour = section == LogOff ? QStringLiteral("red") : QStringLiteral("rgb(0,122,255)");
  button->setStyleSheet(QStringLiteral("QPushButton{font-size:17px;color:%1;border:none;background:transparent;}"
                                       "QPushButton:disabled{color:gray;}")
                            .arg(colour));
  QPointer<QPushButton> guarded(button);
  switch (section) {
    case ChangePassword: connect(button, &QPushButton::clicked, this, [this] { changePassword(); }); break;
    case ClearCache:
      button->setText(QStringLiteral("计算缓存中..."));
      // Stays disabled until showCacheSize has a figure, so clearing can't be started while the
      // files are still being counted.
      button->setEnabled(false);
      connect(button, &QPushButton::clicked, this, [this, guarded] { removeFileButtonPressed(guarded); });
      showCacheSize(button);
      break;
    case ContactUs: connect(button, &QPushButton::clicked, this, [this] { connectUS(); }); break;
    case Feedback: connect(button, &QPushButton::clicked, this, [this] { submitAdvance(); }); break;
    case LogOff: connect(button, &QPushButton::clicked, this, [this] { logOff(); }); break;
    default: break;
  }
  return cell;
}

// Finds the button by the object name given when the cell was made. The result is null before the
// list exists, for a row without a cell, and for the check rows, which have no such button.
QPushButton *MyDetailSettingViewController::buttonInSection(int section) const {
  if (!tableView_) return nullptr;
  ui::TableViewCell *cell = tableView_->cellForRowAtIndexPath({section, 0});
  return cell ? cell->contentView()->findChild<QPushButton *>(QStringLiteral("settingButton%1").arg(section)) : nullptr;
}

void MyDetailSettingViewController::didSelectRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) {
  const int section = indexPath.section;
  // A tap beside the button of a button row sends the switches as they stand, with no section to
  // put back if that fails.
  if (section > NewMessageAlert) return updateUserSettingState();
  const QString key = switchKey(section);
  // Read before the new value is written, as it is what a failed request restores.
  const QVariant previous = Preferences::standard().objectForKey(key);
  ui::TableViewCell *cell = table->cellForRowAtIndexPath(indexPath);
  // The choice follows what the row shows.
  const bool checked = cell ? cell->accessoryType() == ui::TableViewCell::AccessoryType::Checkmark : showsCheck(section);
  if (cell)
    cell->setAccessoryType(checked ? ui::TableViewCell::AccessoryType::None
                                   : ui::TableViewCell::AccessoryType::Checkmark);
  // Stored as the texts "0" and "1"; showsCheck reads them back as numbers.
  Preferences::standard().setObject(key, checked ? QStringLiteral("0") : QStringLiteral("1"));
  updateUserSettingState(section, previous);
}

// Remembers the value it sends, so that the answer can tell whether the preference has been
// changed in the meantime.
void MyDetailSettingViewController::updateUserSettingState(int changedSection, const QVariant &previous) {
  const QString key = switchKey(changedSection);
  const QVariant sent = key.isEmpty() ? QVariant() : Preferences::standard().objectForKey(key);
  QPointer<MyDetailSettingViewController> self(this);
  MeService::sendPrivacySwitches([self, key, sent, previous, changedSection](const MeService::Outcome &outcome) {
    // Without a key there is no switch to restore, so a failure after a tap on a button row passes
    // without a hint.
    if (outcome.done || key.isEmpty()) return;
    // Only a switch still showing what was sent goes back; a later tap wins.
    Preferences &prefs = Preferences::standard();
    // Example: a tap stores "0" and sends it, a second tap stores "1". If the first request now
    // fails, "1" differs from the sent "0" and the member's latest choice stays.
    if (prefs.objectForKey(key) != sent) return;
    prefs.setObject(key, previous);
    // Done before the test of the page, because the push options must match the restored
    // preference even if the page has closed.
    LoginManager::applyMessagingPushOptions();
    if (!self) return;
    if (self->tableView_) self->tableView_->reloadSections({changedSection});
    self->showHint(outcome.failure);
  });
  // The push options follow the switch as it now stands.
  LoginManager::applyMessagingPushOptions();
}

void MyDetailSettingViewController::connectUS() {
  pages::push(this, pages::Chat{.chatter = kServiceAccount, .type = pages::Chat::kMember, .title = QStringLiteral("管理员")});
}

void MyDetailSettingViewController::submitAdvance() {
  auto *form = new SubmitAdvanceViewController;
  form->setTitle(QStringLiteral("意见反馈"));
  if (navigationController()) navigationController()->pushViewController(form, true);
}
