#include "GroupManageViewController.h"

#include <QLabel>
#include <QResizeEvent>

#include "ChatSendHelper.h"
#include "ImChatService.h"
#include "ImageNamed.h"
#include "StatusHud.h"
#include "UIImageViewHeadImage.h"
#include "UILabelPrase.h"

GroupManageViewController *GroupManageViewController::initWIthGroupID(const QString &groupId) {
  return new GroupManageViewController(groupId);
}

GroupManageViewController::GroupManageViewController(const QString &groupId) : groupId_(groupId) {
  group_ = ImGroup::withId(groupId);
  setHidesBottomBarWhenPushed(true);
}

void GroupManageViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("群组信息"));
  QWidget *root = view();
  root->setStyleSheet(QStringLiteral("background: #f0f0f0;"));
  auto *title = new QLabel(root);
  title->setGeometry(15, 10, root->width() - 30, 30);
  title->setStyleSheet(QStringLiteral("font-size: 17px; color: #333333; background: transparent;"));
  titleLabel_ = title;
  auto *table = new ui::TableView(ui::TableView::Style::Plain, root);
  table->setDataSource(this);
  table->setDelegate(this);
  table->setRowHeight(kMemberRowHeight);
  table->setBackgroundColor(Qt::white);
  table->setGeometry(0, 50, root->width(), root->height() - 50);
  table_ = table;
  struct Resizer : QObject {
    GroupManageViewController *page;
    explicit Resizer(GroupManageViewController *p) : QObject(p), page(p) {}
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::Resize && page->table_ && page->titleLabel_) {
        const QSize s = static_cast<QResizeEvent *>(e)->size();
        page->titleLabel_->setGeometry(15, 10, s.width() - 30, 30);
        page->table_->setGeometry(0, 50, s.width(), s.height() - 50);
      }
      return false;
    }
  };
  root->installEventFilter(new Resizer(this));
  showGroup();
  loadGroup();
}

void GroupManageViewController::loadGroup() {
  ui::StatusHud::showBusyText(QStringLiteral("加载中..."));
  QPointer<GroupManageViewController> self(this);
  ChatSendHelper::chatService().fetchGroupInfoAsync(groupId_, [self](const ImGroup &group, const ImError &error) {
    ui::StatusHud::hideStatus();
    if (!self) return;
    if (error.isError()) {
      self->showHint(QStringLiteral("加载失败，请重试"));
      return;
    }
    self->group_ = group;
    self->showGroup();
  });
}

void GroupManageViewController::showGroup() {
  if (titleLabel_) {
    const QString title = group_.title.isEmpty() ? groupId_ : group_.title;
    titleLabel_->setText(QStringLiteral("%1（%2人）").arg(title).arg(group_.memberAccounts.size()));
  }
  if (table_) table_->reloadData();
}

int GroupManageViewController::numberOfRowsInSection(ui::TableView *, int) {
  return int(group_.memberAccounts.size());
}

ui::TableViewCell *GroupManageViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                  const ui::IndexPath &indexPath) {
  ui::TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("groupMemberCell"));
  if (!cell) {
    cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Default, QStringLiteral("groupMemberCell"));
    auto *avatar = new QLabel(cell->contentView());
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setGeometry(12, 8, 40, 40);
    avatar->setScaledContents(true);
  }
  const QString account = group_.memberAccounts.value(indexPath.row);
  auto *avatar = cell->contentView()->findChild<QLabel *>(QStringLiteral("avatar"));
  UIImageViewHeadImage::imageWithUsername(avatar, account, ui::Image::named(QStringLiteral("moren")));
  UILabelPrase::setTextWithUsername(cell->textLabel(), account);
  cell->textLabel()->setContentsMargins(52, 0, 0, 0);
  return cell;
}
