// The settings screen's password change, log-off and cache clearing.
#include <QLineEdit>
#include <QPushButton>

#include "AlertController.h"
#include "ChatMediaCache.h"
#include "Dispatch.h"
#include "ImChatService.h"
#include "ImageDiskCache.h"
#include "LoginManager.h"
#include "MeService.h"
#include "MyDetailSettingViewController.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "OverlayHud.h"
#include "OverlayHudAdd.h"
#include "Preferences.h"
#include "SessionStore.h"
#include "TabBarController.h"
#include "UIAlertControllerShow.h"
#include "UIAlertViewShow.h"
#include "Value.h"

namespace {
// Counts the first try too. Both ways out share it: the loop after a password change and the chain
// of calls in logOffAction.
constexpr int kSettingSignOutAttempts = 5;
const QString kSettingUserDidLogOff = QStringLiteral("userDidLogOff");
QString settingSignOutFailedText(const ImError &error) {
  return QStringLiteral("退出失败,请重试 \n error code : %1").arg(error.description());
}
}  // namespace

// Builds an alert with three hidden-text fields in a fixed order: old password, new password, new
// password again. Their positions 0, 1 and 2 are what the check and the request read later, so a
// field added or moved here must be moved there as well.
void MyDetailSettingViewController::changePassword() {
  auto *alert = new ui::AlertController(QStringLiteral("修改密码"), QStringLiteral("请输入以下信息"));
  for (const QString &placeholder :
       {QStringLiteral("请输入原密码"), QStringLiteral("请输入新密码"), QStringLiteral("请再输入新密码")}) {
    alert->addTextFieldWithConfigurationHandler([placeholder](QLineEdit *field) {
      field->setPlaceholderText(placeholder);
      field->setEchoMode(QLineEdit::Password);
    });
  }
  // The page and the alert can both be gone before a callback runs, so the callbacks hold guarded
  // pointers and test them.
  QPointer<MyDetailSettingViewController> self(this);
  QPointer<ui::AlertController> guarded(alert);
  // The texts are read when "修改" is tapped, before the alert goes away.
  auto texts = std::make_shared<QStringList>();
  alert->addAction(ui::AlertAction(QStringLiteral("取消"), ui::AlertAction::Style::Cancel, [self] {
    if (self) self->view()->setFocus();
  }));
  alert->addAction(ui::AlertAction(QStringLiteral("修改"), ui::AlertAction::Style::Default, [self, texts] {
    if (!self) return;
    self->view()->setFocus();
    // A null string means the three texts passed. Any other answer is the text to show, and
    // nothing is sent.
    const QString failed = MeService::checkPasswords(texts->value(0), texts->value(1), texts->value(2));
    if (!failed.isNull()) return UIAlertViewShow::showAlertWithMessage(failed);
    const QString renewed = texts->value(1);
    // The change ends every session of the member, this copy's too: this
    // page says so, not the end of the session the host tells meanwhile.
    LoginManager::sharedManager()->setEndingOwnSession(true);
    MeService::sendPasswordChange(texts->value(0), texts->value(1), texts->value(2),
                                  [self, renewed](const MeService::Outcome &outcome) {
      if (!outcome.done) {
        // Taken back because the session goes on after a refusal; left set, a later end of the
        // session would still count as this page's own doing.
        LoginManager::sharedManager()->setEndingOwnSession(false);
        return UIAlertViewShow::showAlertWithMessage(outcome.failure);
      }
      // The saved password is the new one: the login screen fills it in next.
      QString phone = Value::text(SessionStore::savedCredentials().value(QStringLiteral("username")));
      // Without a saved user name the phone kept under kTempPhone stands in, so the new password
      // is not stored beside an empty name if that phone is known.
      if (phone.isEmpty()) phone = Value::text(Preferences::standard().objectForKey(SessionStore::kTempPhone));
      SessionStore::setSavedCredentials(phone, renewed);
      // The credentials above are stored even when the page has gone; only the sign-out and the
      // way back need it.
      if (self) self->changePWDSuccessed();
    });
  }));
  presentViewController(alert, true);
  // Copies the fields whenever they change, so the action sees them after
  // the alert has closed.
  for (QLineEdit *field : alert->textFields())
    QObject::connect(field, &QLineEdit::textChanged, alert, [guarded, texts] {
      if (!guarded) return;
      // The list is built anew from the fields in their order, so an index keeps its meaning
      // whichever field was edited. Before the first edit it is empty, and value(n) then gives an
      // empty text.
      texts->clear();
      for (QLineEdit *f : guarded->textFields()) texts->append(f->text());
    });
}

// Signs out of messaging in a loop that holds up the caller, at most five times, and stops at the
// first success. If the last try fails too, the member stays on this page with the error text, and
// no log-off notice goes out.
void MyDetailSettingViewController::changePWDSuccessed() {
  ImError error;
  for (int attempt = 0; attempt < kSettingSignOutAttempts; ++attempt) {
    error = chat().signOut(false);
    if (!error.isError()) break;
  }
  if (error.isError()) return UIAlertViewShow::showAlertWithMessage(settingSignOutFailedText(error));
  // Fetched before the pop, because a page taken off the stack may no longer lead to its tab
  // controller.
  ui::TabBarController *tabs = tabBarController();
  if (navigationController()) navigationController()->popToRootViewController(true);
  if (tabs) tabs->setSelectedIndex(2);
  NotificationCenter::defaultCenter().postNotificationName(kSettingUserDidLogOff);
  UIAlertViewShow::showAlertWithMessage(QStringLiteral("修改密码成功,请重新登录"));
}

void MyDetailSettingViewController::logOff() {
  if (!LoginManager::sharedManager()->isLogin()) return showHint(QStringLiteral("暂时不可用"));
  QPointer<MyDetailSettingViewController> self(this);
  UIAlertControllerShow::showWithMessage(
      QStringLiteral("是否退出当前登录帐号？"), this,
      [self] {
        if (self) self->logOffAction();
      },
      [] {});
}

// Tries again by calling itself from the answer, with flag_ as the count of failures so far.
// Failures one to four raise it from 0 to 4; the fifth finds 4, which is not below 5 - 1, so it
// sets the count to 0 for the next tap and shows the error.
void MyDetailSettingViewController::logOffAction() {
  QPointer<MyDetailSettingViewController> self(this);
  chat().signOutAsync(true, [self](const ImError &error) {
    // The rest touches widgets and the page stack, so it is moved to the main thread, and the page
    // is tested there.
    Dispatch::mainAsync([self, error] {
      if (!self) return;
      if (error.isError()) {
        if (self->flag_ < kSettingSignOutAttempts - 1) {
          ++self->flag_;
          return self->logOffAction();
        }
        self->flag_ = 0;
        return UIAlertViewShow::showAlertWithMessage(settingSignOutFailedText(error));
      }
      // Ended at the API host too, whether or not the messaging link carried the log-off.
      LoginManager::sharedManager()->endApiSession();
      // Taken before the notice below, whose observers may close this page:
      // MyInformationViewController pops back to itself on it. The pop at the end therefore
      // happens only if this page is still on top.
      ui::NavigationController *nav = self->navigationController();
      if (ui::TabBarController *tabs = self->tabBarController()) tabs->setSelectedIndex(2);
      SessionStore::clearSavedCredentials();
      NotificationCenter::defaultCenter().postNotificationName(kSettingUserDidLogOff);
      if (nav && nav->topViewController() == self) nav->popViewController(true);
    });
  });
}

// Counts in units of 1024 * 1024 bytes with two decimals: 1572864 bytes give 1.50, shown as
// "清除缓存(1.50M)".
QString MyDetailSettingViewController::cacheTitle(qint64 bytes) {
  return QStringLiteral("清除缓存(%1M)").arg(double(bytes) / 1024.0 / 1024.0, 0, 'f', 2);
}

void MyDetailSettingViewController::showCacheSize(QPushButton *button) {
  QPointer<QPushButton> guarded(button);
  ImChatService *service = &chat();
  // The picture cache measures on its own disk queue (after its pending
  // writes); the chat store walk runs on a worker.
  ImageDiskCache::shared().measureDisk([guarded, service](int, qint64 imageBytes) {
    Dispatch::globalAsync([guarded, service, imageBytes] {
      const qint64 bytes = imageBytes + ChatMediaCache::chatBytes(*service);
      Dispatch::mainAsync([guarded, bytes] {
        // A reload of the list may have replaced the button while the files were counted; the
        // result is then dropped.
        if (!guarded) return;
        guarded->setText(MyDetailSettingViewController::cacheTitle(bytes));
        guarded->setEnabled(true);
      });
    });
  });
}

void MyDetailSettingViewController::removeFileButtonPressed(QPushButton *sender) {
  QPointer<MyDetailSettingViewController> self(this);
  QPointer<QPushButton> button(sender);
  UIAlertControllerShow::showWithMessage(
      QStringLiteral("确定清除所有缓存(包括聊天记录内的所有图片和视频、语音文件,不会删除消息记录)？"), this,
      [self, button] {
        if (self) self->deleteAllFileDataWithSender(button);
      },
      [] {});
}

// Runs as a chain in which each step starts from the answer of the one before: wipe the pictures
// on disk, prune, empty the memory, measure, then delete the chat files on a worker. The order
// matters for the title, which is to show what remains and not what was there before.
void MyDetailSettingViewController::deleteAllFileDataWithSender(QPushButton *sender) {
  OverlayHudAdd::showWithMessage(QStringLiteral("清除中..."));
  QPointer<QPushButton> button(sender);
  ImChatService *service = &chat();
  ImageDiskCache *images = &ImageDiskCache::shared();
  images->wipeDisk([images, button, service] {
    images->pruneDisk([images, button, service] {
      images->purgeMemory();
      images->measureDisk([button, service](int, qint64 imageBytes) {
        Dispatch::globalAsync([button, service, imageBytes] {
          ChatMediaCache::deleteFileWithChatData(*service);
          // The picture size was measured after the wipe and the chat size is taken after the
          // deletion, so the sum is what is left.
          const qint64 bytes = imageBytes + ChatMediaCache::chatBytes(*service);
          Dispatch::mainAsync([button, bytes] {
            if (button) {
              button->setText(MyDetailSettingViewController::cacheTitle(bytes));
              button->setEnabled(true);
            }
            // Outside the test of the button, so the overlay goes away even if the row was rebuilt
            // meanwhile.
            ui::OverlayHud::dismiss();
          });
        });
      });
    });
  });
}
