#include "AlertView.h"

#include "AlertPanel.h"
#include "Screen.h"
#include "Window.h"

namespace ui {
namespace {
QList<QPointer<AlertView>> &shown() {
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
  if (panel_) return;
  QList<AlertPanel::Button> buttons;
  for (int i = 0; i < buttons_.size(); ++i)
    buttons.append({buttons_[i], i == cancelIndex_ ? AlertPanel::ButtonStyle::Cancel : AlertPanel::ButtonStyle::Default});
  panel_ = new AlertPanel(title_, message_, buttons, false, [this](int i) { dismissWithClickedButtonIndex(i, true); });
  if (Window *w = Window::keyWindow()) {
    w->addFullScreenView(panel_, Window::Level::Alert);
  } else {
    // No app window yet: the alert is its own phone-sized window.
    panel_->resize(Screen::size().toSize());
    panel_->show();
  }
  shown().append(this);
}

void AlertView::dismissWithClickedButtonIndex(int index, bool) {
  if (!panel_) return;
  shown().removeAll(this);
  AlertPanel *panel = panel_;
  panel_ = nullptr;
  if (auto *w = qobject_cast<Window *>(panel->parentWidget())) w->removeFullScreenView(panel);
  panel->hide();
  panel->deleteLater();
  didClickButton(index);
  if (delegate_) delegate_->didDismissWithButtonIndex(this, index);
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

QList<AlertView *> AlertView::visibleAlerts() {
  QList<AlertView *> out;
  for (const auto &a : shown())
    if (a) out.append(a);
  return out;
}

}  // namespace ui
