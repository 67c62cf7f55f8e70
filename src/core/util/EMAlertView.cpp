/*
 * Lets an alert act as its own delegate, so that a tapped button comes back to
 * clickedButtonAtIndex and goes on to the stored block. showAlertWithTitle builds such an alert,
 * adds its further buttons one by one and shows it.
 */
#include "EMAlertView.h"

namespace {
// The titles before the first empty entry, like a list ended by nil.
QStringList untilEmpty(const QStringList &titles) {
  QStringList out;
  for (const QString &t : titles) {
    if (t.isEmpty()) break;
    out.append(t);
  }
  return out;
}
}  // namespace

EMAlertView::EMAlertView(const QString &title, const QString &message, CompletionBlock completion,
                         const QString &cancelButtonTitle, const QStringList &otherButtonTitles, QObject *parent)
    : ui::AlertView(title, message, nullptr, cancelButtonTitle, untilEmpty(otherButtonTitles), parent),
      completion_(std::move(completion)) {
  setDelegate(this);
}

EMAlertView *EMAlertView::showAlertWithTitle(const QString &title, const QString &message, CompletionBlock completion,
                                             const QString &cancelButtonTitle, const QStringList &otherButtonTitles) {
  const QStringList others = untilEmpty(otherButtonTitles);
  // Checked after the cut, so a list that starts with an empty title counts as having none.
  if (cancelButtonTitle.isEmpty() && others.isEmpty()) return nullptr;
  auto *alert = new EMAlertView(title, message, std::move(completion), cancelButtonTitle, {});
  for (const QString &t : others) alert->addButtonWithTitle(t);
  alert->show();
  return alert;
}

void EMAlertView::clickedButtonAtIndex(ui::AlertView *alert, int index) {
  // The check is needed because calling an empty std::function throws.
  if (completion_) completion_(index, alert);
}
