#pragma once
// A strip of titled segments with a stripe under the selected one, as the
// lists with two or more kinds put above themselves. Segments share the width
// when the titles fit; otherwise each is as wide as the widest title and the
// strip scrolls sideways. A tap on another segment selects it and calls the
// value-changed action; setting the index from code calls nothing.
#include <QColor>
#include <QStringList>
#include <QWidget>
#include <functional>

class TabStrip : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kIndicatorHeight = 3;

  explicit TabStrip(const QStringList &titles = {}, QWidget *parent = nullptr);

  QStringList sectionTitles() const { return titles_; }
  void setSectionTitles(const QStringList &titles);

  // Room left and right of each title inside its segment.
  int segmentInsetLeft() const { return insetLeft_; }
  int segmentInsetRight() const { return insetRight_; }
  void setSegmentEdgeInsets(int left, int right);

  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled);

  QColor titleColor() const { return titleColor_; }
  void setTitleColor(const QColor &color);
  QColor selectedTitleColor() const { return selectedTitleColor_; }
  void setSelectedTitleColor(const QColor &color);
  QColor selectionIndicatorColor() const { return indicatorColor_; }
  void setSelectionIndicatorColor(const QColor &color);

  // -1 when nothing is selected.
  int selectedSegmentIndex() const { return selected_; }
  void setSelectedSegmentIndex(int index);

  // Called with the strip after the member picked another segment.
  void setIndexChangeAction(std::function<void(TabStrip *)> action) { action_ = std::move(action); }

  // Geometry in the strip's own coordinates, the scroll offset applied.
  double segmentWidth() const;
  QRectF segmentRect(int index) const;
  QRectF selectionIndicatorRect() const;
  int segmentAt(const QPoint &point) const;
  // How far the segments are scrolled to the left.
  double scrollOffset() const { return offset_; }
  void setScrollOffset(double offset);
  double maxScrollOffset() const;

 signals:
  void valueChanged(int index);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void scrollSelectedIntoView();

  QStringList titles_;
  int insetLeft_ = 5, insetRight_ = 5;
  bool scrollEnabled_ = false;
  QColor titleColor_ = Qt::black;
  QColor selectedTitleColor_ = Qt::black;
  QColor indicatorColor_ = QColor(52, 181, 229);
  int selected_ = -1;
  std::function<void(TabStrip *)> action_;
  double offset_ = 0;
  QPoint pressAt_;
  double pressOffset_ = 0;
  bool pressing_ = false;
  bool dragged_ = false;
};
