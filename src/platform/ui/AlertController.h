#pragma once
// An alert (or action sheet) presented on a controller; each action runs
// its handler after the alert has closed.
#include <QList>
#include <QString>
#include <functional>

#include "ViewController.h"

#include <QLineEdit>

namespace ui {

class AlertPanel;

class AlertAction {
 public:
  enum class Style { Default, Cancel, Destructive };
  AlertAction(const QString &title, Style style, std::function<void()> handler = {})
      : title_(title), style_(style), handler_(std::move(handler)) {}
  QString title() const { return title_; }
  Style style() const { return style_; }
  const std::function<void()> &handler() const { return handler_; }

 private:
  QString title_;
  Style style_;
  std::function<void()> handler_;
};

class AlertController : public ViewController {
  Q_OBJECT
 public:
  enum class Style { Alert, ActionSheet };

  AlertController(const QString &title, const QString &message, Style style = Style::Alert,
                  QObject *parent = nullptr);
  ~AlertController() override;

  QString message() const { return message_; }
  Style preferredStyle() const { return style_; }
  void addAction(const AlertAction &action);
  QList<AlertAction> actions() const { return actions_; }
  // A text field shown below the message, in the order added; configure
  // sets its placeholder or secure entry. Fixed once the alert is built.
  void addTextFieldWithConfigurationHandler(const std::function<void(QLineEdit *)> &configure = {});
  QList<QLineEdit *> textFields() const;

  // What a tap on the first action with this title does; false when the
  // alert is not presented or has no such action.
  bool tapButton(const QString &title);
  AlertPanel *panel() const { return panel_; }
  // Alert controllers that are presented now, oldest first.
  static QList<AlertController *> visibleAlertControllers();

 protected:
  void loadView() override;
  // An alert presented while its presenter shows another shows after it; an
  // action sheet answers a tap and is refused then.
  bool waitsItsTurn() const override { return style_ == Style::Alert; }

 private:
  void tapped(int index);
  QString message_;
  Style style_;
  QList<AlertAction> actions_;
  QList<QPointer<QLineEdit>> textFields_;
  AlertPanel *panel_ = nullptr;
};

}  // namespace ui
