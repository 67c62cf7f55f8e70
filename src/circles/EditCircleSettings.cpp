// The settings actions of the circle information page: hiding in the circle,
// the identity-verification question, who may find the circle, reporting it,
// and dissolving (creator) or leaving it: the server first, the chat group
// second.
#include "AlertController.h"
#include "ApiRequestHandle.h"
#include "BackGroundView.h"
#include "EditCircleViewController.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "NavigationController.h"
#include "NetWorkingManager.h"
#include "NotificationCenter.h"
#include "ReportRequest.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "UIAlertControllerShow.h"
#include "Value.h"

namespace {
const QString kEditYGSXXJL = QStringLiteral("YGSXXJL");
const QString kEditDeleteOrExit = QStringLiteral("deleteGroupOrExitGroup");
}  // namespace

// ---- hiding ----

void EditCircleViewController::askHiding() {
  auto *alert = new ui::AlertView(QString(), isNotHidding_ ? QStringLiteral("是否取消隐身") : QStringLiteral("是否隐身？"),
                                  this, QStringLiteral("取消"), {QStringLiteral("确认")});
  alert->show();
}

void EditCircleViewController::clickedButtonAtIndex(ui::AlertView *, int index) {
  if (index == 1) requestHiddingMyselfOrNotHiddingMyself();
}

void EditCircleViewController::requestHiddingMyselfOrNotHiddingMyself() {
  QPointer<EditCircleViewController> self(this);
  HTTPRequest()->requestWithURL(
      QStringLiteral("/api/ViewData/UpdateMyCircleConfig"),
      {{QStringLiteral("mcid"), circleID_},
       {QStringLiteral("type"), QStringLiteral("1")},
       {QStringLiteral("cruid"), SessionStore::memberId()},
       {QStringLiteral("value"), isNotHidding_ ? QStringLiteral("2") : QStringLiteral("1")}},
      ApiRequestHandle::POST, QString(), QStringLiteral("请稍后..."), QString(), [self](const QVariant &reply, bool) {
        if (!self || Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) != 1) return;
        self->isNotHidding_ = !self->isNotHidding_;
        if (self->tableview_) self->tableview_->reloadData();
      });
}

// ---- identity verification ----

void EditCircleViewController::askIdentity() {
  auto *sheet = new ui::AlertController(QStringLiteral("是否需要身份验证?"), QString(),
                                        ui::AlertController::Style::ActionSheet);
  QPointer<EditCircleViewController> self(this);
  const QStringList titles{QStringLiteral("是"), QStringLiteral("否")};
  for (int i = 0; i < titles.size(); ++i)
    sheet->addAction(ui::AlertAction(titles.at(i), ui::AlertAction::Style::Default, [self, i] {
      if (self) self->actionSheetClickedButtonAtIndex(kIdentitySheetTag, i);
    }));
  sheet->addAction(ui::AlertAction(QStringLiteral("取消"), ui::AlertAction::Style::Cancel, [self] {
    if (self) self->actionSheetClickedButtonAtIndex(kIdentitySheetTag, 2);
  }));
  presentViewController(sheet, true);
}

void EditCircleViewController::actionSheetClickedButtonAtIndex(int tag, int index) {
  if (tag != kIdentitySheetTag || index > 1) return;
  requestCheckIsNeedInformation(index == 0);
  if (cell_) cell_->detailTextLabel()->setText(index == 0 ? QStringLiteral("需要身份验证") : QStringLiteral("不需要身份验证"));
}

// No host keeps this answer: it stays on screen until the next rebuild.
void EditCircleViewController::requestCheckIsNeedInformation(bool) {}

// ---- search permission ----

void EditCircleViewController::selectedRow(int row) {
  if (row < 0 || row >= isAllowSearchedArr_.size()) return;
  QPointer<EditCircleViewController> self(this);
  HTTPRequest()->requestWithURL(
      QStringLiteral("/API/UpdateMyCircleConfig"),
      {{QStringLiteral("mcid"), circleID_}, {QStringLiteral("type"), QString::number(row + 1)}}, ApiRequestHandle::POST,
      QString(), QString(), QStringLiteral("操作成功"), [self, row](const QVariant &reply, bool) {
        if (!self || Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) != 1) return;
        self->chosenSearch_ = row;
        if (!self->tableview_) return;
        if (ui::TableViewCell *fourth = self->tableview_->cellForRowAtIndexPath(ui::IndexPath{0, 3}))
          fourth->detailTextLabel()->setText(self->isAllowSearchedArr_.at(row));
      });
}

// ---- report ----

void EditCircleViewController::showReport() { report_.show(); }

void EditCircleViewController::hideReport() { report_.hide(); }

void EditCircleViewController::cancelBtnPressed() { hideReport(); }

void EditCircleViewController::okButtonPressedWithSelectedRow(int row) {
  hideReport();
  requestReportCommitWithType(QString::number(row + 1));
}

void EditCircleViewController::requestReportCommitWithType(const QString &type) {
  HTTPRequest()->requestWithURL(ReportRequest::kPath, ReportRequest::parameters(type, QStringLiteral("3"), circleID_),
                                ApiRequestHandle::POST, QString(), ReportRequest::kLoadingText,
                                ReportRequest::kSucceededText, [](const QVariant &, bool) {});
}

// ---- dissolve or leave ----

void EditCircleViewController::deleteButtonPressed() {
  const QString name = Value::str(info_.value(QStringLiteral("qName")));
  const QString question = isCreator() ? QStringLiteral("确定删除圈子  '%1' 吗？ ").arg(name)
                                       : QStringLiteral("确定退出圈子  '%1'  吗？").arg(name);
  QPointer<EditCircleViewController> self(this);
  UIAlertControllerShow::showWithMessage(
      question, this,
      [self] {
        if (!self) return;
        ui::StatusHud::showBusyText(QStringLiteral("删除中"));
        NetWorkingManager::postWithURLString(
            HostConfig::apiHost() + QStringLiteral("API/JieSanCircles"),
            {{QStringLiteral("mcid"), Value::str(self->info_.value(QStringLiteral("ID")))},
             {QStringLiteral("Cruid"), SessionStore::memberId()}},
            [self](const QVariant &reply) {
              if (self) self->dissolveAnswered(reply);
            },
            [self](const WebError &) {
              // The request never arrived: say so instead of leaving "删除中" up.
              if (!self) return;
              ui::StatusHud::hideStatus();
              self->showHint(QStringLiteral("网络异常"));
            });
      },
      [] {});
}

void EditCircleViewController::dissolveAnswered(const QVariant &reply) {
  const bool accepted = Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) == 1;
  const bool creator = isCreator();
  if (!accepted) return showHint(creator ? QStringLiteral("删除失败") : QStringLiteral("退出失败"));
  if (groupId_.isEmpty()) return finishLeaving(creator ? QStringLiteral("删除成功") : QStringLiteral("退出成功"), false);
  QPointer<EditCircleViewController> self(this);
  if (creator) {
    // The circle is gone on the server: a group that stays behind changes nothing.
    // A dissolved group's conversation goes from 消息 (its messages stay), as
    // it does for every other member, instead of staying there without a name.
    chat().dissolveGroupAsync(groupId_, [self](const ImGroup &, const ImError &error) {
      if (!self) return;
      if (!error.isError()) self->chat().removeConversation(self->groupId_, false, true);
      self->finishLeaving(QStringLiteral("删除成功"), false);
    });
    return;
  }
  chat().quitGroupAsync(groupId_, [self](const ImGroup &, const ImError &error) {
    if (!self) return;
    if (error.isError()) return self->showHint(QStringLiteral("退出失败"));
    self->finishLeaving(QStringLiteral("退出成功"), true);
  });
}

void EditCircleViewController::finishLeaving(const QString &hint, bool leftGroupFirst) {
  showHint(hint);
  NotificationCenter &center = NotificationCenter::defaultCenter();
  // Named, so a list of circles asks the host about this one only.
  const QVariantMap which{{QStringLiteral("circleID"), circleID_}};
  if (leftGroupFirst) {
    center.postNotificationName(kEditDeleteOrExit, nullptr, which);
    center.postNotificationName(kEditYGSXXJL);
  } else {
    center.postNotificationName(kEditYGSXXJL);
    center.postNotificationName(kEditDeleteOrExit, nullptr, which);
  }
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  const QList<ui::ViewController *> stack = nav->viewControllers();
  if (stack.size() > 1) nav->popToViewController(stack.at(1), true);
}
