// Local notifications of ui::Application: pending ones wait on the app clock;
// shown ones go to the system tray's message where the desktop has a tray.
#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QSystemTrayIcon>
#include <map>

#include "Application.h"
#include "Clock.h"
#include "Dispatch.h"
#include "Window.h"

namespace ui {

// Made on the first schedule or present; until then the pointer is null, which the reading and
// clearing methods treat as empty.
struct Application::Notifications {
  std::map<quint64, std::pair<Clock::TimerId, LocalNotification>> pending;  // by order of scheduling
  // Not reset on cancel, so a key is not used twice and a late callback cannot match a newer
  // entry.
  quint64 nextOrder = 0;
  QList<DeliveredLocalNotification> delivered;
  // The application object owns the icon and may delete it before this struct goes; the pointer
  // then turns null.
  QPointer<QSystemTrayIcon> tray;
};

namespace {
QSystemTrayIcon *applicationNotificationTray(QPointer<QSystemTrayIcon> &tray) {
  if (tray) return tray;
  // A tray icon needs a widget application. A null result is not remembered, so the next
  // notification looks for a tray again.
  if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || !QSystemTrayIcon::isSystemTrayAvailable())
    return nullptr;
  QIcon icon = QApplication::windowIcon();
  if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
  tray = new QSystemTrayIcon(icon, QCoreApplication::instance());
  // The member's tap on the message opens the app, as its action says.
  QObject::connect(tray, &QSystemTrayIcon::messageClicked, [] {
    // Looked up at the tap, since the app window may have changed since the icon was made.
    if (Window *w = Application::shared().appWindow()) {
      w->showNormal();
      w->raise();
      w->activateWindow();
    }
  });
  // Qt shows messages only for a visible icon, so this must come before showMessage().
  tray->show();
  return tray;
}
}  // namespace

void Application::scheduleLocalNotification(const LocalNotification &notification) {
  if (!notifications_) notifications_ = std::make_unique<Notifications>();
  const double now = Clock::instance().now();
  // A notification without a valid date counts as due now and takes the immediate path. Dividing
  // by 1000.0 keeps the milliseconds: 1500 becomes 1.5 seconds.
  const double fire =
      notification.fireDate.isValid() ? notification.fireDate.toMSecsSinceEpoch() / 1000.0 : now;
  if (fire <= now) {
    presentLocalNotificationNow(notification);
    return;
  }
  const quint64 order = ++notifications_->nextOrder;
  // The callback finds its entry by order, because the timer's id is known only once this call
  // returns. The entry is added after that, so the callback must not run inside the call.
  const Clock::TimerId timer = Dispatch::after(fire - now, [this, order] {
    auto it = notifications_->pending.find(order);
    if (it == notifications_->pending.end()) return;
    // Copied first, because erasing the entry destroys the notification it holds.
    const LocalNotification due = it->second.second;
    notifications_->pending.erase(it);
    presentLocalNotificationNow(due);
  });
  notifications_->pending.emplace(order, std::make_pair(timer, notification));
}

void Application::presentLocalNotificationNow(const LocalNotification &notification) {
  if (!notifications_) notifications_ = std::make_unique<Notifications>();
  DeliveredLocalNotification shown;
  shown.notification = notification;
  shown.firedAt = Clock::instance().now();
  if (QSystemTrayIcon *tray = applicationNotificationTray(notifications_->tray)) {
    // Whether the message sounds is the desktop's setting; the record keeps the ask.
    tray->showMessage(QGuiApplication::applicationDisplayName(), notification.alertBody,
                      QSystemTrayIcon::Information);
    // Tells that the message was handed to the tray, not that anyone saw it. The record below is
    // kept either way.
    shown.shownOnDesktop = true;
  }
  notifications_->delivered.append(shown);
}

QList<LocalNotification> Application::scheduledLocalNotifications() const {
  QList<LocalNotification> list;
  if (!notifications_) return list;
  for (const auto &[order, entry] : notifications_->pending) list.append(entry.second);
  return list;
}

void Application::cancelAllLocalNotifications() {
  if (!notifications_) return;
  // The timer ids live in the entries, so the timers are cancelled before the map is cleared.
  // Delivered records stay.
  for (const auto &[order, entry] : notifications_->pending) Dispatch::cancel(entry.first);
  notifications_->pending.clear();
}

QList<DeliveredLocalNotification> Application::deliveredLocalNotifications() const {
  return notifications_ ? notifications_->delivered : QList<DeliveredLocalNotification>();
}

void Application::clearDeliveredLocalNotifications() {
  if (notifications_) notifications_->delivered.clear();
}

}  // namespace ui
