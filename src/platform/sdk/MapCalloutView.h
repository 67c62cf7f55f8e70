#pragma once
// The bubble shown above a selected marker: either a caller's own view
// (sized as that view) or the default bubble with the marker's title and
// subtitle and a pointer at the bottom.
#include <QPointer>
#include <QString>
#include <QWidget>

class MapCalloutView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kArrowHeight = 8;

  // Wraps `content`, which the callout takes over; its size is the content's.
  explicit MapCalloutView(QWidget *content, QWidget *parent = nullptr);
  // The default bubble.
  MapCalloutView(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

  QWidget *contentView() const { return content_; }
  bool isBubble() const { return bubble_; }
  QString title() const { return title_; }
  QString subtitle() const { return subtitle_; }

 signals:
  void tapped();

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  QPointer<QWidget> content_;
  bool bubble_ = false;
  QString title_;
  QString subtitle_;
};
