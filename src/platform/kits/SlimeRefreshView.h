#pragma once
// The elastic drop drawn above a table's first row while the member pulls
// it down. The owning table forwards its scroll and drag-end events
// (onScroll, onDragEnd); a pull of kTriggerDistance or more, let go, starts a
// refresh and tells the listener. The owner ends it with finishRefresh.
#include <QColor>
#include <QPointer>
#include <QWidget>

#include "SlimeRefreshListener.h"

namespace ui {
class TableView;
}

class SlimeRefreshView : public QWidget {
  Q_OBJECT
 public:
  // Lives inside the table's viewport, above the rows.
  explicit SlimeRefreshView(ui::TableView *table);

  SlimeRefreshListener *listener() const { return listener_; }
  void setListener(SlimeRefreshListener *listener) { listener_ = listener; }

  // Look: inset from the table's top, hide when the table scrolls back, the
  // drop's colours, outline width and shadow.
  double upInset() const { return upInset_; }
  void setUpInset(double inset) { upInset_ = inset; }
  bool missWhenApplying() const { return missWhenApplying_; }
  void setMissWhenApplying(bool miss) { missWhenApplying_ = miss; }
  void setBodyColor(const QColor &c) { bodyColor_ = c; }
  void setSkinColor(const QColor &c) { skinColor_ = c; }
  void setLineWith(double width) { lineWidth_ = width; }
  void setShadowBlur(double blur) { shadowBlur_ = blur; }
  void setShadowColor(const QColor &c) { shadowColor_ = c; }
  void setBackgroundColor(const QColor &c) { background_ = c; }
  QColor bodyColor() const { return bodyColor_; }
  QColor backgroundColor() const { return background_; }

  // The table scrolled (or was pulled past its top).
  void onScroll();
  // The member let go of the table.
  void onDragEnd();
  // Starts a refresh as a pull let go past the trigger does (the wheel at
  // the table's top); nothing while one runs.
  void beginRefresh();
  // Ends a refresh; the drop goes away.
  void finishRefresh();
  bool isRefreshing() const { return refreshing_; }
  // How far the drop is stretched now, in points.
  double pullDistance() const { return pull_; }

  static constexpr double kTriggerDistance = 44;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  void place();

  QPointer<ui::TableView> table_;
  SlimeRefreshListener *listener_ = nullptr;
  double upInset_ = 0;
  bool missWhenApplying_ = false;
  QColor bodyColor_ = Qt::gray;
  QColor skinColor_ = Qt::gray;
  double lineWidth_ = 1;
  double shadowBlur_ = 4;
  QColor shadowColor_ = Qt::gray;
  QColor background_ = Qt::transparent;
  double pull_ = 0;
  bool refreshing_ = false;
};
