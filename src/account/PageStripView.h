#pragma once
// The page strip of the account forms: pages side by side in a content view
// that slides horizontally; the forms move it only in code. A tap on the
// strip outside any control reports to onTap (the forms end editing there).
#include <QSizeF>
#include <QWidget>
#include <functional>

class PageStripView : public QWidget {
  Q_OBJECT
 public:
  explicit PageStripView(QWidget *parent = nullptr);

  // The widget that holds every page's controls.
  QWidget *contentView() const { return content_; }
  QSizeF contentSize() const { return contentSize_; }
  void setContentSize(const QSizeF &size);
  double contentOffsetX() const { return offsetX_; }
  void setContentOffsetX(double x);
  // Slides to x in `seconds` on the app clock; done runs when it got there
  // (not when a later slide replaced this one).
  void slideToOffsetX(double x, double seconds, std::function<void()> done);
  bool isSliding() const { return slide_ != 0; }
  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }

 protected:
  void resizeEvent(QResizeEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;

 private:
  void layoutContent();
  QWidget *content_;
  QSizeF contentSize_;
  double offsetX_ = 0;
  quint64 slide_ = 0;
  std::function<void()> onTap_;
};
