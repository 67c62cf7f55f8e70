#pragma once
// The full-screen window that shows one post over the list, with the
// poster, the text and the buttons to act on it. It forwards each action to
// its delegate and closes (the call sheet and the report keep it key).
// First form: a plain panel with the post's texts and buttons; the map
// callout it will host comes with the map.
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVariantMap>

#include "PopupWindow.h"

class ShowPushWindowDelegate {
 public:
  virtual ~ShowPushWindowDelegate() = default;
  virtual void showDetailWithData(const QVariantMap &post) {}
  virtual void connectWithSomeBodyData(const QVariantMap &post) {}
  virtual void showImgWithURLArray(const QList<QUrl> &urls, int index) {}
  virtual void didClickCallButtonWithData1(const QVariantMap &post) {}
  virtual void imgButtonPressedWithData1(const QVariantMap &post) {}
  virtual void JBButtonPressed1(const QVariantMap &post) {}
  virtual void AddressButtonPressed1(const QVariantMap &post) {}
};

class ShowPushWindow : public ui::PopupWindow {
  Q_OBJECT
 public:
  explicit ShowPushWindow(const QRect &frame, QWidget *parent = nullptr);
  static ShowPushWindow *initWithFrame(const QRect &frame, QWidget *parent = nullptr);

  ShowPushWindowDelegate *delegate() const { return delegate_; }
  void setDelegate(ShowPushWindowDelegate *delegate) { delegate_ = delegate; }

  // Shows the post and makes the window key.
  void showWithData(const QVariantMap &post);
  QVariantMap data() const { return data_; }

  // The panel shown now (null when closed) and its buttons, by caption.
  QWidget *popView1() const { return popView1_; }
  QPushButton *buttonTitled(const QString &title) const;

 protected:
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  void buildPanel();
  void closeWindow();
  void removePanel();

  QVariantMap data_;
  QPointer<QWidget> popView1_;
  ShowPushWindowDelegate *delegate_ = nullptr;
};
