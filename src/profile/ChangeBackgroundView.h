#pragma once
// The older personal page's background chooser: a screen-sized sheet with
// one picture button per name on a white panel above a "取消" label. A
// chosen picture goes to the delegate and the sheet removes itself; a touch
// that ends on the sheet outside the buttons only removes it.
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QScrollArea;
namespace ui {
class Button;
}

class ChangeBackgroundViewDelegate {
 public:
  virtual ~ChangeBackgroundViewDelegate() = default;
  virtual void userDidChooseImage(const QImage &image) = 0;
};

class ChangeBackgroundView : public QWidget {
  Q_OBJECT
 public:
  // The sheet is the size of the screen until the caller adds it to the
  // window; from then on it covers its parent, following its size.
  explicit ChangeBackgroundView(const QStringList &imageNames, QWidget *parent = nullptr);
  static ChangeBackgroundView *initWithImageNames(const QStringList &imageNames);

  ChangeBackgroundViewDelegate *delegate() const { return delegate_; }
  void setDelegate(ChangeBackgroundViewDelegate *delegate) { delegate_ = delegate; }
  QStringList names() const { return names_; }

  QLabel *cancelLabel() const { return cancelLabel_; }
  QScrollArea *scrollView() const { return scrollView_; }
  QList<ui::Button *> buttons() const;

  // Hands the button's picture to the delegate, then removes the sheet.
  void buttonPressed(ui::Button *button);

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  bool event(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void initUI();
  // Places the label, the panel and the strip from the sheet's own size.
  void layoutParts();
  void removeFromSuperview();

  QStringList names_;
  ChangeBackgroundViewDelegate *delegate_ = nullptr;
  QPointer<QLabel> cancelLabel_;
  QPointer<QScrollArea> scrollView_;
  QPointer<QWidget> panel_;
  QPointer<QWidget> watchedParent_;
  QList<QPointer<ui::Button>> buttons_;
};
