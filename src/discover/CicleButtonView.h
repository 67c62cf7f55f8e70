#pragma once
// One ring button of the circular menu: a round picture button with its
// caption below. A tap reports the title to the delegate.
#include <QImage>
#include <QPointer>
#include <QWidget>

class CicleButtonViewDelegate;
class QLabel;
class RoundImageButton;

class CicleButtonView : public QWidget {
  Q_OBJECT
 public:
  static CicleButtonView *initWithImage(const QImage &image, const QString &title, QWidget *parent = nullptr);

  QString title() const { return title_; }
  void setTitle(const QString &title);
  CicleButtonViewDelegate *delegate() const { return delegate_; }
  void setDelegate(CicleButtonViewDelegate *delegate) { delegate_ = delegate; }

  RoundImageButton *button() const { return button_; }
  QLabel *titleLabel() const { return label_; }

  void buttonPressed();
  // Sizes the button to side × side points, picture and caption with it.
  void setSide(double side);

 private:
  explicit CicleButtonView(QWidget *parent);
  QString title_;
  CicleButtonViewDelegate *delegate_ = nullptr;
  RoundImageButton *button_ = nullptr;
  QLabel *label_ = nullptr;
};
