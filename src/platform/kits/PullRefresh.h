#pragma once
// Pull-to-refresh on a table or a grid (any vertical scroll area: ui::TableView,
// ui::CollectionView): a drag down past the top edge runs the
// pull-down action (reload), a drag up past the bottom edge the pull-up
// action (load more). Each shows its "refreshing" strip until the owner ends
// it. The helper lives on the table and holds it weakly: when the table goes,
// the actions go with it and nothing calls into a dead table.
#include <QAbstractScrollArea>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

class QLabel;

class PullRefresh : public QObject {
  Q_OBJECT
 public:
  // How far, in points, a drag must go past an edge.
  static constexpr int kTriggerDistance = 60;
  // Wheel steps past an edge count as a drag of this many points each.
  static constexpr int kWheelStep = 30;

  // Adds (or replaces) the action of the edge; answers the table's helper.
  static PullRefresh *addPullDown(QAbstractScrollArea *table, std::function<void()> action);
  static PullRefresh *addPullUp(QAbstractScrollArea *table, std::function<void()> action);
  // The table's helper, or null when none was added.
  static PullRefresh *of(const QAbstractScrollArea *table);

  // Ends the header's / the footer's refreshing (nothing when not refreshing).
  static void endPullDown(QAbstractScrollArea *table);
  static void endPullUp(QAbstractScrollArea *table);
  static bool isPullingDown(const QAbstractScrollArea *table);
  static bool isPullingUp(const QAbstractScrollArea *table);

  // What a drag past the edge does: the strip shows and the action runs,
  // once, until the refreshing ends.
  void beginPullDown();
  void beginPullUp();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  explicit PullRefresh(QAbstractScrollArea *table);
  bool atTop() const;
  bool atBottom() const;
  void placeStrips();
  QLabel *strip(bool top);

  QPointer<QAbstractScrollArea> table_;
  std::function<void()> pullDown_, pullUp_;
  bool refreshingDown_ = false, refreshingUp_ = false;
  bool pressing_ = false;
  int topAnchor_ = 0, bottomAnchor_ = 0;
  int wheelPastTop_ = 0, wheelPastBottom_ = 0;
  QPointer<QLabel> topStrip_, bottomStrip_;
};
