#pragma once
// An alert that hands the tapped button's index to a completion block.
#include <QStringList>
#include <functional>

#include "AlertView.h"

class EMAlertView : public ui::AlertView, public ui::AlertViewDelegate {
  Q_OBJECT
 public:
  using CompletionBlock = std::function<void(int buttonIndex, ui::AlertView *alert)>;

  // Cancel title (empty: none) as button 0, then the further titles; the
  // list ends at its first empty entry.
  EMAlertView(const QString &title, const QString &message, CompletionBlock completion,
              const QString &cancelButtonTitle, const QStringList &otherButtonTitles, QObject *parent = nullptr);

  // Shows and returns a new alert; null (and nothing shown) when neither a
  // cancel title nor a first further title is given.
  static EMAlertView *showAlertWithTitle(const QString &title, const QString &message, CompletionBlock completion,
                                         const QString &cancelButtonTitle, const QStringList &otherButtonTitles);

  void clickedButtonAtIndex(ui::AlertView *alert, int index) override;

 private:
  CompletionBlock completion_;
};
