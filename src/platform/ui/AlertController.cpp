/*
 * Collects actions and text fields and builds an AlertPanel from them when loadView() runs; after
 * that neither can be added. Buttons are created in the order of actions_, so the index the panel
 * reports to tapped() finds the matching handler. A list of live controllers lets
 * visibleAlertControllers() pick out those being presented.
 */
#include "AlertController.h"

#include <QLineEdit>
#include <QPointer>

#include "AlertPanel.h"

namespace ui {
namespace {
QList<QPointer<AlertController>> &all() {
  static QList<QPointer<AlertController>> list;
  return list;
}
}  // namespace

AlertController::AlertController(const QString &title, const QString &message, Style style, QObject *parent)
    : ViewController(parent), message_(message), style_(style) {
  setTitle(title);
  setModalPresentationStyle(PresentationStyle::OverFullScreen);
  all().append(this);
}

AlertController::~AlertController() {
  // The entry still matches here, because a QPointer becomes null only once the QObject part is
  // destroyed.
  all().removeAll(this);
  // Fields not yet handed to a panel have no parent.
  for (const QPointer<QLineEdit> &f : textFields_)
    if (f && !f->parent()) delete f;
}

void AlertController::addTextFieldWithConfigurationHandler(const std::function<void(QLineEdit *)> &configure) {
  // A late call adds no field and does not run configure either.
  if (isViewLoaded()) return;
  auto *field = new QLineEdit;
  if (configure) configure(field);
  textFields_.append(field);
}

QList<QLineEdit *> AlertController::textFields() const {
  QList<QLineEdit *> out;
  for (const QPointer<QLineEdit> &f : textFields_)
    if (f) out.append(f);
  return out;
}

void AlertController::addAction(const AlertAction &action) {
  // Actions are fixed once the alert has been built on screen.
  if (!isViewLoaded()) actions_.append(action);
}

void AlertController::loadView() {
  QList<AlertPanel::Button> buttons;
  for (const AlertAction &a : actions_) {
    const auto s = a.style() == AlertAction::Style::Cancel        ? AlertPanel::ButtonStyle::Cancel
                   : a.style() == AlertAction::Style::Destructive ? AlertPanel::ButtonStyle::Destructive
                                                                  : AlertPanel::ButtonStyle::Default;
    buttons.append({a.title(), s});
  }
  panel_ = new AlertPanel(title(), message_, buttons, style_ == Style::ActionSheet, [this](int i) { tapped(i); });
  panel_->setTextFields(textFields());
  setView(panel_);
}

void AlertController::tapped(int index) {
  if (index < 0 || index >= actions_.size() || !presentingViewController()) return;
  // Copied, so the handler can still run if the controller and its actions are gone once the alert
  // has closed.
  const auto handler = actions_[index].handler();
  dismissViewController(true, [handler] {
    if (handler) handler();
  });
}

bool AlertController::tapButton(const QString &title) {
  if (!presentingViewController() || !panel_) return false;
  for (int i = 0; i < actions_.size(); ++i) {
    if (actions_[i].title() == title) {
      // Clicks the real button, so the rest runs through tapped() as it does for a touch.
      panel_->buttons().at(i)->click();
      return true;
    }
  }
  return false;
}

QList<AlertController *> AlertController::visibleAlertControllers() {
  QList<AlertController *> out;
  // Controllers join the list when constructed, so the order is that of creation and not of
  // presentation.
  for (const auto &a : all())
    if (a && a->presentingViewController()) out.append(a);
  return out;
}

}  // namespace ui
