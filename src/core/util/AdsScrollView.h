#pragma once
// A banner that pages horizontally through pictures loaded from URLs,
// turns to the next picture every 5 seconds and reports taps with the
// index of the picture shown. Each picture carries its own page dots.
#include <QList>
#include <QScrollArea>
#include <QStringList>

#include "Dispatch.h"

namespace ui {
class ImageView;
class PageControl;
}  // namespace ui

class AdsScrollViewDelegate {
 public:
  virtual ~AdsScrollViewDelegate() = default;
  virtual void adScrollViewTappedWithIndex(int index) {}
};

class AdsScrollView : public QScrollArea {
  Q_OBJECT
 public:
  static constexpr double kTurnSeconds = 5.0;
  static constexpr double kScrollSeconds = 0.3;
  static constexpr int kFirstTag = 1000;

  explicit AdsScrollView(const QRect &frame, QWidget *parent = nullptr);
  static AdsScrollView *initWithFrame(const QRect &frame, QWidget *parent = nullptr);

  QStringList adsUrlArray() const { return adsUrlArray_; }
  void setAdsUrlArray(const QStringList &urls);
  int currentPage() const { return currentPage_; }
  AdsScrollViewDelegate *adsScrollViewDelegate() const { return delegate_; }
  void setAdsScrollViewDelegate(AdsScrollViewDelegate *delegate) { delegate_ = delegate; }

  // Horizontal offset of the content, in points.
  int contentOffsetX() const;
  void setContentOffsetX(int x, bool animated = false);
  QSize contentSize() const;
  // The picture view of index i (tag 1000 + i); null when there is none.
  ui::ImageView *imageViewAt(int index) const;
  ui::PageControl *pageControlAt(int index) const;
  bool isTimerRunning() const { return timer_.isActive(); }

  void adsScrollViewTapped();

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void turn();
  void placePages();
  int pageWidth() const;

  QStringList adsUrlArray_;
  int currentPage_ = 0;
  AdsScrollViewDelegate *delegate_ = nullptr;
  RepeatingTimer timer_;
  QWidget *content_;
  QList<ui::ImageView *> images_;
  QList<ui::PageControl *> dots_;
  quint64 scrollAnimation_ = 0;
  bool pressing_ = false;
  bool dragged_ = false;
  QPoint pressPos_;
  int pressOffset_ = 0;
};
