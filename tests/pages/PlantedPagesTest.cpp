// The sweep itself: pages with a fault planted in them fail it, each for the
// fault it has, and the same page laid out from its own size passes.
#include <QPushButton>

#include "PageSweepFixture.h"

namespace {

// A page with a button at its right edge and a sheet hidden until asked for.
// `fromLoad` places the button once from the window's width when the page
// loads; otherwise it follows its own width.
class PlantedPage : public ui::ViewController {
 public:
  enum class Fault { None, PlacedOnceFromTheWindow, HiddenSheetShownOnResize, TallWithoutScrolling };
  explicit PlantedPage(Fault fault) : fault_(fault) {}

  void viewDidLoad() override {
    button_ = new QPushButton(QStringLiteral("发布"), view());
    sheet_ = new QPushButton(QStringLiteral("举报"), view());
    sheet_->hide();
    if (fault_ == Fault::PlacedOnceFromTheWindow)
      button_->setGeometry(int(ui::Screen::width()) - 70, 100, 60, 30);
  }
  void viewDidLayoutSubviews() override {
    const int w = view()->width(), h = view()->height();
    if (fault_ != Fault::PlacedOnceFromTheWindow) button_->setGeometry(w - 70, 100, 60, 30);
    sheet_->setGeometry(0, h - 40, w, 40);
    if (fault_ == Fault::HiddenSheetShownOnResize && ++layouts_ > 2) sheet_->show();
    // Designed for a tall phone: at 480 points high the button is below.
    if (fault_ == Fault::TallWithoutScrolling) button_->move(w - 70, 560);
  }

 private:
  Fault fault_;
  QPushButton *button_ = nullptr;
  QPushButton *sheet_ = nullptr;
  int layouts_ = 0;
};

// A page that places nothing after it loads: its bar spans the window's
// width at load and its button keeps to that width's right edge. The sweep
// fails it whatever the page base does for pages without a layout.
class UnplacedPage : public ui::ViewController {
 public:
  void viewDidLoad() override {
    const int w = int(ui::Screen::width());
    (new QPushButton(QStringLiteral("搜索"), view()))->setGeometry(0, 100, w, 40);
    (new QPushButton(QStringLiteral("发布"), view()))->setGeometry(w - 70, 150, 60, 30);
  }
};

class PlantedPagesTest : public PageSweepFixture {
 protected:
  void SetUp() override {
    PageSweepFixture::SetUp();
    signIn();
  }
  std::vector<std::string> findingsFor(PlantedPage::Fault fault) {
    return sweepFindings("planted", [this, fault] {
      hubNav()->pushViewController(new PlantedPage(fault), false);
      return pushedOnHub();
    });
  }
  static std::string joined(const std::vector<std::string> &v) {
    std::string out;
    for (const std::string &s : v) out += s + "\n";
    return out;
  }
};

TEST_F(PlantedPagesTest, EachPlantedFaultFailsTheSweepAndTheSoundPagePasses) {
  EXPECT_EQ(joined(findingsFor(PlantedPage::Fault::None)), "");

  const std::string once = joined(findingsFor(PlantedPage::Fault::PlacedOnceFromTheWindow));
  EXPECT_NE(once.find("resized from 375x667 to 320x480: QPushButton \"发布\""), std::string::npos) << once;
  EXPECT_NE(once.find("is cut by"), std::string::npos) << once;

  const std::string shown = joined(findingsFor(PlantedPage::Fault::HiddenSheetShownOnResize));
  EXPECT_NE(shown.find("QPushButton \"举报\" was hidden at load and shows"), std::string::npos) << shown;

  const std::string tall = joined(findingsFor(PlantedPage::Fault::TallWithoutScrolling));
  EXPECT_NE(tall.find("opened at 320x480: QPushButton \"发布\""), std::string::npos) << tall;
}

TEST_F(PlantedPagesTest, APageThatPlacesNothingFailsTheSweep) {
  const std::string unplaced = joined(sweepFindings("unplaced", [this] {
    hubNav()->pushViewController(new UnplacedPage, false);
    return pushedOnHub();
  }));
  EXPECT_NE(unplaced.find("resized from 375x667 to 320x480: QPushButton \"发布\""), std::string::npos) << unplaced;
}

}  // namespace
