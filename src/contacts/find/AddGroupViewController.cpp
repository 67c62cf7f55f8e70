/*
 * Lets the member tick friends and make a group of them. viewDidLoad fetches the contacts, then
 * their summaries, and turns these into the sorted entries of dataSource_. Ticks reported by the
 * cells are kept in selectedPersons_, apart from the rows, and feed the names field as well as the
 * invitee list. Submitting runs from addGroupButtonPressed over the alert's answer to makeGroup,
 * which closes the page once the group exists.
 */
#include "AddGroupViewController.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

#include "ChatSendHelper.h"
#include "ChoosePerosonSeeOrNoViewController.h"
#include "FriendSummary.h"
#include "HanziInitials.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImGroup.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "NavigationController.h"
#include "RemoteImage.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "UIAlertControllerShow.h"
#include "UIAlertViewShow.h"
#include "Value.h"

namespace {
// Gives one letter for each UTF-16 unit, so a name of three units yields a key of three letters
// and an empty name an empty key, which sorts first.
QString addGroupInitials(const QString &name) {
  QString out;
  for (QChar c : name) out += QLatin1Char(hanziInitialLetter(c.unicode()));
  return out;
}
}  // namespace

AddGroupViewController::AddGroupViewController(QObject *parent) : BaseRootViewController(parent) {}

// The page comes back without a parent, so the caller has to see to its ownership. isAdd_ must be
// set before viewDidLoad, which picks the title by it.
AddGroupViewController *AddGroupViewController::initWithIsAdd(bool isAdd) {
  auto *page = new AddGroupViewController;
  page->isAdd_ = isAdd;
  return page;
}

AddGroupViewController::~AddGroupViewController() {
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
  // The alert is a separate object that may still be up when the page goes; it must not report a
  // tap to it.
  if (alert_) alert_->setDelegate(nullptr);
}

QVariantList AddGroupViewController::ordered(const QVariantList &entries) {
  QList<QPair<QString, QVariant>> keyed;
  // The key is worked out once per entry and carried along, not recomputed at each comparison.
  // Keys "B", "A", "A" come out as the second, third and first entry.
  for (const QVariant &e : entries) keyed << qMakePair(addGroupInitials(Value::text(e.toMap().value(QStringLiteral("name")))), e);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  QVariantList out;
  for (const auto &k : keyed) out << k.second;
  return out;
}

QString AddGroupViewController::groupSubject() {
  return QStringLiteral("%1的群").arg(Value::text(SessionStore::userInfoRecord().value(QStringLiteral("yl3"))));
}

void AddGroupViewController::viewDidLayoutSubviews() {
  // The list above; the chosen names and "确定" at the page's bottom.
  const int w = view()->width(), h = view()->height();
  // At a height of 600 the list takes 0 to 470, the names 475 to 545 and the button 550 to 590. On
  // a very low page the max calls keep positions and the list's height from going negative.
  tableView_->setGeometry(0, 0, w, std::max(0, h - 130));
  friends_->setGeometry(10, std::max(0, h - 125), w - 20, 70);
  submitButton_->setGeometry(10, std::max(0, h - 50), w - 20, 40);
}

void AddGroupViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(isAdd_ ? QStringLiteral("新增成员") : QStringLiteral("添加群组"));
  QWidget *root = view();
  root->setStyleSheet(QStringLiteral("background:white;"));
  auto *table = new ui::TableView(ui::TableView::Style::Plain, root);
  table->setBackgroundColor(Qt::white);
  table->setRowHeight(60);
  table->registerCellFactory(kCellId, [] { return new ChoosePersonTableViewCell(kCellId); });
  auto *footer = new QWidget;
  footer->resize(0, 0);
  table->setTableFooterView(footer);
  table->setDataSource(this);
  table->setDelegate(this);
  tableView_ = table;
  auto *text = new QPlainTextEdit(root);
  text->setReadOnly(true);
  friends_ = text;
  auto *submit = new QPushButton(QStringLiteral("确定"), root);
  submit->setStyleSheet(QStringLiteral("QPushButton{background:rgb(12,176,50); color:white; border:none; border-radius:5px;}"));
  connect(submit, &QPushButton::clicked, this, [this] { addGroupButtonPressed(); });
  submitButton_ = submit;

  // The HUD has no time limit set here, so the paths below take it down themselves; if the page
  // leaves first, viewWillDisappear does.
  ui::StatusHud::showBusyText(QStringLiteral("加载好友列表..."));
  QPointer<AddGroupViewController> self(this);
  ChatSendHelper::chatService().fetchContactsAsync([self](const ImContactList &contacts, const ImError &error) {
    if (!self) return;
    // A failed fetch or lookup says so instead of leaving the HUD up.
    if (error.isError()) {
      ui::StatusHud::hideStatus();
      return self->showHint(QStringLiteral("好友列表加载失败"));
    }
    // No contacts is not an error: the table just stays empty, and no roster is asked for.
    if (contacts.isEmpty()) return ui::StatusHud::hideStatus();
    QStringList ids;
    for (const ImContact &c : contacts) ids << c.account;
    FriendSummary::fetchRoster(ids, [self](const QVariantList &summaries, bool ok) {
      // Hidden before the page is checked, because the HUD can be up even when the page is gone.
      ui::StatusHud::hideStatus();
      if (!self) return;
      if (!ok) return self->showHint(QStringLiteral("好友列表加载失败"));
      QVariantList entries;
      for (const QVariant &s : summaries) entries << ChoosePerosonSeeOrNoViewController::pickEntry(s.toMap());
      self->dataSource_ = ordered(entries);
      if (self->tableView_) self->tableView_->reloadData();
    });
  });
}

void AddGroupViewController::viewWillDisappear(bool animated) {
  ui::StatusHud::hideStatus();
  BaseRootViewController::viewWillDisappear(animated);
  // The delegate is a plain pointer that this page never clears, so whoever set it must reset it
  // before going away.
  if (delegate_) delegate_->AddGroupViewControllerViewWillDisapper();
}

int AddGroupViewController::numberOfRowsInSection(ui::TableView *, int) { return int(dataSource_.size()); }

ui::TableViewCell *AddGroupViewController::cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  auto *cell = static_cast<ChoosePersonTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(kCellId, indexPath));
  const QVariantMap entry = dataSource_.value(indexPath.row).toMap();
  cell->setDelegate(this);
  cell->setUserInfo(entry);
  cell->name()->setText(Value::text(entry.value(QStringLiteral("name"))));
  const QImage placeholder = ui::Image::named(QStringLiteral("moren"));
  const QString image = Value::text(entry.value(QStringLiteral("image")));
  if (image.isEmpty()) {
    RemoteImage::cancel(cell->headerView());
    cell->headerView()->setImage(placeholder);
  } else {
    RemoteImage::setImage(cell->headerView(), HostConfig::apiHost() + image, placeholder);
  }
  // The tick is read from selectedPersons_, not from the cell: a reused cell still carries the
  // state of its former row, and a ticked friend scrolled out of view must come back ticked.
  cell->selectButton()->setChecked(ChoosePerosonSeeOrNoViewController::indexOfEntry(selectedPersons_, entry) >= 0);
  return cell;
}

void AddGroupViewController::cellButtonDidClicked(QPushButton *button, const QVariantMap &userInfo) {
  // The button's state after the tap decides. Looking the entry up first means a friend is never
  // added twice, and unticking one who is not in the list changes nothing.
  const qsizetype at = ChoosePerosonSeeOrNoViewController::indexOfEntry(selectedPersons_, userInfo);
  if (button->isChecked() && at < 0) selectedPersons_ << userInfo;
  else if (!button->isChecked() && at >= 0) selectedPersons_.removeAt(at);
  // The text is rebuilt from the whole selection in the order of ticking, as in "已选择好友：甲、乙".
  QStringList names;
  for (const QVariant &v : selectedPersons_) names << Value::text(v.toMap().value(QStringLiteral("name")));
  if (friends_) friends_->setPlainText(QStringLiteral("已选择好友：") + names.join(QStringLiteral("、")));
}

void AddGroupViewController::addGroupButtonPressed() {
  if (isAdd_) return;
  if (selectedPersons_.size() < 2) return UIAlertViewShow::showAlertWithMessage(QStringLiteral("请选择至少两个好友"));
  auto *alert = new ui::AlertView(QStringLiteral("温馨提示"),
                                  QStringLiteral("是否创建群，包含好友：%1").arg(friends_ ? friends_->toPlainText() : QString()),
                                  this, QStringLiteral("不"), {QStringLiteral("好的")});
  // Kept so that clickedButtonAtIndex can tell this alert from others and the destructor can
  // detach it.
  alert_ = alert;
  alert->show();
}

void AddGroupViewController::clickedButtonAtIndex(ui::AlertView *alert, int index) {
  // Index 1 is "好的"; "不" leaves the selection as it was.
  if (alert == alert_ && index == 1) makeGroup();
}

void AddGroupViewController::makeGroup() {
  showHint(QStringLiteral("正在创建..."));
  // Turned off before the request leaves, so a second tap cannot make a second group. The callback
  // turns it on again on failure as well as success.
  view()->setEnabled(false);
  QStringList invitees;
  for (const QVariant &v : selectedPersons_) invitees << Value::str(v.toMap().value(QStringLiteral("cruID")));
  ImGroupSettings settings;
  settings.maxMembers = 500;
  settings.groupKind = 0;
  // The group is made off the main thread; the page waits with touches off.
  QPointer<AddGroupViewController> self(this);
  ChatSendHelper::chatService().makeGroupAsync(
      groupSubject(), QString(), invitees, QString(), settings, [self](const ImGroup &group, const ImError &error) {
        // The hint is taken down first, even if the page is gone by now.
        ui::StatusHud::hideStatus();
        if (!self) return;
        self->view()->setEnabled(true);
        // After a failure the page stays open with its ticks, so the member can submit again.
        if (error.isError()) return UIAlertControllerShow::showWithMessage(error.description(), self, {});
        // The page leaves from the message's callback, not at once. It is checked again there,
        // since it may have gone while the message was up.
        UIAlertControllerShow::showWithMessage(QStringLiteral("%1创建成功").arg(group.title), self, [self] {
          if (self && self->navigationController()) self->navigationController()->popViewController(true);
        });
      });
}
