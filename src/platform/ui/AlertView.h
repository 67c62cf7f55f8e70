#pragma once
// A modal alert with a title, a message and buttons, reporting the tapped
// button's index to its delegate and to an optional handler. While visible
// it is a real widget over the app window, above any popup laid over it
// (a popup that takes the key window may hide and keep it); shown while
// another alert is up, it waits its turn (AlertTurns). An alert without a
// parent is released once it has been dismissed.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "AlertPanel.h"

namespace ui {

class AlertView;

class AlertViewDelegate {
 public:
  virtual ~AlertViewDelegate() = default;
  virtual void clickedButtonAtIndex(AlertView *alert, int index) {}
  virtual void didDismissWithButtonIndex(AlertView *alert, int index) {}
};

class AlertView : public QObject {
  Q_OBJECT
 public:
  // The cancel title, when not empty, becomes button 0 and the cancel button.
  AlertView(const QString &title, const QString &message, AlertViewDelegate *delegate,
            const QString &cancelButtonTitle, const QStringList &otherButtonTitles = {},
            QObject *parent = nullptr);
  ~AlertView() override;

  QString title() const { return title_; }
  void setTitle(const QString &t) { title_ = t; }
  QString message() const { return message_; }
  void setMessage(const QString &m) { message_ = m; }
  AlertViewDelegate *delegate() const { return delegate_; }
  void setDelegate(AlertViewDelegate *delegate) { delegate_ = delegate; }
  // Runs after the delegate with the tapped index.
  void setClickedHandler(std::function<void(int)> handler) { handler_ = std::move(handler); }
  // Tells apart the alerts of one delegate.
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  int addButtonWithTitle(const QString &title);
  int numberOfButtons() const { return buttons_.size(); }
  QString buttonTitleAtIndex(int index) const;
  int cancelButtonIndex() const { return cancelIndex_; }
  void setCancelButtonIndex(int index) { cancelIndex_ = index; }

  void show();
  // On screen now (not while it waits its turn).
  bool isVisible() const;
  // Closes it, or takes it out of its turn when it still waits.
  void dismissWithClickedButtonIndex(int index, bool animated);

  // What a tap on the first button with this title does; false when the
  // alert is not visible or has no such button.
  bool tapButton(const QString &title);
  AlertPanel *panel() const { return panel_; }
  static QList<AlertView *> visibleAlerts();
  // Those waiting their turn behind another alert, in the order they came.
  static QList<AlertView *> waitingAlerts();

 protected:
  virtual void didClickButton(int index);

 private:
  void putUp();
  QString title_, message_;
  QStringList buttons_;
  int cancelIndex_ = -1;
  int tag_ = 0;
  AlertViewDelegate *delegate_ = nullptr;
  std::function<void(int)> handler_;
  QPointer<AlertPanel> panel_;
};

}  // namespace ui
