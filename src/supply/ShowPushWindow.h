#pragma once
// The full-screen window that shows one post's callout over the page (a
// tapped list row, the member's own posts). It is the callout's delegate
// and hands each action on to its own delegate, closing first except for
// the call, whose sheet shows over it, and the report, which only hides it
// for the report picker (hidden, it gives the key window back, as every
// popup does). Without a delegate it stays open.
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include "PopupWindow.h"
#include "SupplyAndNeedPaoPaoViewDelegate.h"

class QPushButton;
class SupplyAndNeedPaoPaoView;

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

class ShowPushWindow : public ui::PopupWindow, public SupplyAndNeedPaoPaoViewDelegate {
  Q_OBJECT
 public:
  explicit ShowPushWindow(const QRect &frame, QWidget *parent = nullptr);
  static ShowPushWindow *initWithFrame(const QRect &frame, QWidget *parent = nullptr);

  ShowPushWindowDelegate *delegate() const { return delegate_; }
  void setDelegate(ShowPushWindowDelegate *delegate) { delegate_ = delegate; }

  // A new callout for the post, centred, and the window shown and key.
  void showWithData(const QVariantMap &post);
  QVariantMap data() const { return data_; }

  // The callout shown now; null once the window closed.
  SupplyAndNeedPaoPaoView *popView1() const;
  // A button of the callout by its caption, or null.
  QPushButton *buttonTitled(const QString &title) const;

  // SupplyAndNeedPaoPaoViewDelegate: the forwards.
  void didClickCallButtonWithData(const QVariantMap &post) override;
  void imgButtonPressedWithData(const QVariantMap &post) override;
  void JBButtonPressed(const QVariantMap &post) override;
  void AddressButtonPressed(const QVariantMap &post) override;
  void connectWithSomeBodyData(const QVariantMap &post) override;
  void showDetailWithData(const QVariantMap &post) override;
  void showImgWithURLArray(const QList<QUrl> &urls, int index) override;

 protected:
  // A touch that ends on the window, not on one of the callout's controls,
  // closes it.
  void mouseReleaseEvent(QMouseEvent *event) override;
  // The app window it lies over was resized.
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void closeWindow();
  void removeCallout();
  // Covers the app window it lies in, the callout in the middle.
  void coverHost();

  QVariantMap data_;
  QPointer<QWidget> popView1_;
  QPointer<QWidget> host_;
  ShowPushWindowDelegate *delegate_ = nullptr;
};
