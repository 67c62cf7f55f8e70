// The base list row: fixed avatar and name frames, the hairline, and a long
// press that reports its began state only, and only with a row to report.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <memory>

#include "BaseTableViewCell.h"
#include "Clock.h"
#include "ImageView.h"

namespace {
// Checks a list row's layout and its long press without a window: mouse events go straight to the
// cell, and a virtual clock supplies the holding time. Recorder keeps the index paths that reach
// the delegate. The clock is installed before the cell is created and removed after the cell is
// gone, so the cell never runs without it.
class Recorder : public BaseTableViewCellDelegate {
 public:
  std::vector<ui::IndexPath> reports;
  void cellImageViewLongPressAtIndexPath(const ui::IndexPath &p) override { reports.push_back(p); }
};
}  // namespace

class BaseTableViewCellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<VirtualClock>(1000.0);
    Clock::install(clock);
    cell.reset(BaseTableViewCell::initWithStyle(ui::TableViewCell::CellStyle::Default, QStringLiteral("ContactListCell")));
  }
  void TearDown() override {
    cell.reset();
    Clock::install(nullptr);
  }
  // The move comes before the clock advances, so the finger has left its place by the time the
  // press could count as long. A null moveBy means no move event.
  void press(double seconds, QPoint moveBy = QPoint()) {
    const QPoint at(20, 20);
    QTest::mousePress(cell.get(), Qt::LeftButton, {}, at);
    if (!moveBy.isNull()) QTest::mouseMove(cell.get(), at + moveBy);
    clock->advance(seconds);
    QTest::mouseRelease(cell.get(), Qt::LeftButton, {}, at + moveBy);
  }
  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<BaseTableViewCell> cell;
};

// The avatar stays put while the hairline follows the cell: at 375 x 50 it is (0, 49, 375, 1). The
// name starts at 54, which is 10 + 34 for the avatar plus a gap of 10.
TEST_F(BaseTableViewCellTest, FramesFollowTheCellSize) {
  struct Case {
    QSize size;
  };
  for (Case c : {Case{{320, 60}}, Case{{375, 50}}, Case{{320, 44}}}) {
    cell->resize(c.size);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->imageView()->geometry(), QRect(10, 8, 34, 34)) << c.size.width();
    EXPECT_EQ(cell->textLabel()->geometry().x(), 54) << c.size.width();
    EXPECT_EQ(cell->bottomLineView()->geometry(), QRect(0, c.size.height() - 1, c.size.width(), 1));
  }
  const QColor line = cell->bottomLineView()->palette().color(QPalette::Window);
  // rgb() leaves out the transparency, so alpha has its own check, with a tolerance for rounding.
  EXPECT_EQ(line.rgb(), QColor(207, 210, 213).rgb());
  EXPECT_NEAR(line.alphaF(), 0.7, 0.01);
  EXPECT_EQ(cell->reuseIdentifier(), QStringLiteral("ContactListCell"));
}

TEST_F(BaseTableViewCellTest, LongPressReportsOnceWhenRowAndDelegateAreSet) {
  Recorder recorder;
  struct Case {
    const char *name;
    bool delegate;
    bool row;
    double held;
    QPoint moved;
    size_t reports;
  };
  const Case cases[] = {
      {"held 5 s", true, true, 5.0, {}, 1},
      {"short tap", true, true, 0.2, {}, 0},
      {"no index path", true, false, 1.0, {}, 0},
      {"no delegate", false, true, 1.0, {}, 0},
      {"finger moved away first", true, true, 1.0, {40, 0}, 0},
  };
  for (const Case &c : cases) {
    recorder.reports.clear();
    cell->setDelegate(c.delegate ? &recorder : nullptr);
    // A default-constructed index path stands for a row that was never set.
    cell->setIndexPath(c.row ? ui::IndexPath{2, 7} : ui::IndexPath{});
    press(c.held, c.moved);
    EXPECT_EQ(recorder.reports.size(), c.reports) << c.name;
    if (!recorder.reports.empty()) EXPECT_EQ(recorder.reports[0], (ui::IndexPath{2, 7})) << c.name;
  }
  // Later states of a press never report.
  recorder.reports.clear();
  cell->setDelegate(&recorder);
  // The handler is called directly, as these states would otherwise need a whole press to reach.
  cell->headerLongPress(BaseTableViewCell::GestureState::Changed);
  cell->headerLongPress(BaseTableViewCell::GestureState::Ended);
  EXPECT_TRUE(recorder.reports.empty());
}
