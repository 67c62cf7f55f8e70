#include "AlertView.h"

#include "AlertPanel.h"
#include "AlertTurns.h"
#include "Screen.h"
#include "Window.h"

namespace ui {
namespace {
QList<QPointer<AlertView>> &shown() {
  static QList<QPointer<AlertView>> list;
  return list;
}

// Asked to show, in order; those still waiting their turn are among them.
QList<QPointer<AlertView>> &asked() {
  static QList<QPointer<AlertView>> list;
  return list;
}
}  // namespace

AlertView::AlertView(const QString &title, const QString &message, AlertViewDelegate *delegate,
                     const QString &cancelButtonTitle, const QStringList &otherButtonTitles, QObject *parent)
    : QObject(parent), title_(title), message_(message), delegate_(delegate) {
  if (!cancelButtonTitle.isEmpty()) cancelIndex_ = addButtonWithTitle(cancelButtonTitle);
  for (const QString &t : otherButtonTitles)
    if (!t.isEmpty()) addButtonWithTitle(t);
}

AlertView::~AlertView() {
  AlertTurns::withdraw(this);
  shown().removeAll(this);
  if (panel_) {
    if (auto *w = qobject_cast<Window *>(panel_->parentWidget())) w->removeFullScreenView(panel_);
    delete panel_.data();
  }
}

int AlertView::addButtonWithTitle(const QString &title) {
  buttons_.append(title);
  return buttons_.size() - 1;
}

QString AlertView::buttonTitleAtIndex(int index) const {
  return (index >= 0 && index < buttons_.size()) ? buttons_[index] : QString();
}

bool AlertView::isVisible() const { return !panel_.isNull(); }

void AlertView::show() {
  if (panel_ || AlertTurns::isWaiting(this)) return;
  // While another alert is up this one waits its turn, on the window there
  // is now: one that goes takes it along.
  Window *w = Window::alertWindow();
  if (w) {
    connect(w, &QObject::destroyed, this, [this] {
      if (AlertTurns::withdraw(this) && !parent()) deleteLater();
    });
  }
  asked().removeIf([this](const QPointer<AlertView> &a) { return !a || a == this; });
  asked().append(this);
  AlertTurns::Turn turn;
  turn.owner = this;
  turn.place = w;
  turn.show = [this]() -> QObject * {
    putUp();
    return this;
  };
  AlertTurns::take(std::move(turn));
}

void AlertView::putUp() {
  QList<AlertPanel::Button> buttons;
  for (int i = 0; i < buttons_.size(); ++i)
    buttons.append({buttons_[i], i == cancelIndex_ ? AlertPanel::ButtonStyle::Cancel : AlertPanel::ButtonStyle::Default});
  panel_ = new AlertPanel(title_, message_, buttons, false, [this](int i) { dismissWithClickedButtonIndex(i, true); });
  if (Window *w = Window::alertWindow()) {
    w->addFullScreenView(panel_, Window::Level::Alert);
  } else {
    // No app window yet: the alert is its own phone-sized window.
    panel_->resize(Screen::size().toSize());
    panel_->show();
  }
  shown().append(this);
  AlertTurns::shown(this, panel_);
  // Gone with its window, it is closed though nobody tapped; the next turns
  // go once the window is gone (AlertTurns watches the panel).
  connect(panel_, &QObject::destroyed, this, [this] {
    if (!shown().removeAll(this)) return;
    if (!parent()) deleteLater();
  });
}

void AlertView::dismissWithClickedButtonIndex(int index, bool) {
  // One still waiting its turn goes without being shown.
  if (!panel_ && !AlertTurns::withdraw(this)) return;
  shown().removeAll(this);
  if (AlertPanel *panel = panel_) {
    panel_ = nullptr;
    if (auto *w = qobject_cast<Window *>(panel->parentWidget())) w->removeFullScreenView(panel);
    panel->hide();
    panel->deleteLater();
  }
  AlertTurns::closed(this, [this, index] {
    didClickButton(index);
    if (delegate_) delegate_->didDismissWithButtonIndex(this, index);
  });
  if (!parent()) deleteLater();
}

void AlertView::didClickButton(int index) {
  if (delegate_) delegate_->clickedButtonAtIndex(this, index);
  if (handler_) handler_(index);
}

bool AlertView::tapButton(const QString &title) {
  if (!panel_) return false;
  const int index = buttons_.indexOf(title);
  if (index < 0) return false;
  panel_->buttons().at(index)->click();
  return true;
}

QList<AlertView *> AlertView::waitingAlerts() {
  QList<AlertView *> out;
  for (const auto &a : asked())
    if (a && AlertTurns::isWaiting(a)) out.append(a);
  return out;
}

QList<AlertView *> AlertView::visibleAlerts() {
  QList<AlertView *> out;
  for (const auto &a : shown())
    if (a && a->isVisible()) out.append(a);
  return out;
}

}  // namespace ui
