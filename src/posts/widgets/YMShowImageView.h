#pragma once
// A full-screen picture viewer over app pictures: one page per picture, each
// zoomable from 1 to 4. It opens on the tapped picture (tag − 9999); a double
// tap zooms to 1.9 around the finger and back; a single tap runs the close
// block. No page opens it yet.
#include <QList>
#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace ui {
class ImageView;
class TapGestureRecognizer;
}  // namespace ui

class YMShowImageView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFirstTag = 9999;
  static constexpr int kPageTagBase = 100;
  static constexpr int kImageTagBase = 1000;
  static constexpr double kMinimumZoom = 1;
  static constexpr double kMaximumZoom = 4;
  static constexpr double kDoubleTapZoom = 1.9;
  static constexpr double kFadeSeconds = 0.4;
  static constexpr double kOpenScrollSeconds = 0.3;

  YMShowImageView(const QRect &frame, int byClick, const QStringList &appendArray, QWidget *parent = nullptr);
  static YMShowImageView *initWithFrame(const QRect &frame, int byClick, const QStringList &appendArray) {
    return new YMShowImageView(frame, byClick, appendArray);
  }
  ~YMShowImageView() override;

  // Adds the viewer to view, keeps the block and fades the viewer in.
  void show(QWidget *view, std::function<void()> didFinish);

  QRect self_Frame() const { return selfFrame_; }
  int page() const { return page_; }
  bool doubleClick() const { return doubleClick_; }
  double alpha() const { return alpha_; }
  QScrollArea *pagingView() const { return pager_; }
  // The page scroll view of picture i (tag 100 + i) and its image (1000 + i).
  QScrollArea *pageView(int i) const;
  ui::ImageView *imageView(int i) const;
  double zoomScale(int i) const;
  void setZoomScale(int i, double scale);

  // The steps of the gestures and of paging, as the recognisers run them.
  void handleSingleTap();
  void handleDoubleTap(const QPoint &pointInPage);
  void scrollViewDidEndDecelerating();

 private:
  void zoomToRect(int i, const QRectF &rect);
  void setAlpha(double alpha);

  QRect selfFrame_;
  int page_ = 0;
  bool doubleClick_ = true;
  double alpha_ = 0;
  std::function<void()> removeImg_;
  QPointer<QScrollArea> pager_;
  QList<QPointer<QScrollArea>> pages_;
  QList<double> zooms_;
};
