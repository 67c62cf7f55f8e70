// The sweep itself: pages with a fault planted in them fail it, each for the
// fault it has, and the same page laid out from its own size passes; sound
// pages that load late, rebuild their parts or run a clock pass it too.
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <algorithm>
#include <new>

#include "Dispatch.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "LiveText.h"
#include "NavigationItem.h"
#include "PageSweepFixture.h"
#include "Screen.h"
#include "TableView.h"

namespace {

// A page with a button at its right edge, a centred button, a title view in
// its bar as wide as the bar, a sheet hidden until asked for and a clock that
// runs down a second at every layout (a video's time left). The faults: the
// first button placed once from the window's width when the page loads; the
// centred one centred once then; the title view sized once then; the sheet
// shown by a resize; the button below a short window; the button placed
// down the page by the width alone, which a wide, short window puts below its
// edge; the clock left unmarked, so its words count as part of the layout.
class PlantedPage : public ui::ViewController {
 public:
  enum class Fault {
    None,
    PlacedOnceFromTheWindow,
    CentredOnceFromTheWindow,
    TitleViewSizedOnce,
    HiddenSheetShownOnResize,
    TallWithoutScrolling,
    GrownFromTheWidthAlone,
    UnmarkedClock
  };
  explicit PlantedPage(Fault fault) : fault_(fault) {}

  void viewDidLoad() override {
    button_ = new QPushButton(QStringLiteral("发布"), view());
    login_ = new QPushButton(QStringLiteral("登录"), view());
    sheet_ = new QPushButton(QStringLiteral("举报"), view());
    sheet_->hide();
    clock_ = new QLabel(view());
    if (fault_ != Fault::UnmarkedClock) ui::markLiveText(clock_);
    const int w = int(ui::Screen::width());
    if (fault_ == Fault::PlacedOnceFromTheWindow) button_->setGeometry(w - 70, 100, 60, 30);
    if (fault_ == Fault::CentredOnceFromTheWindow) login_->setGeometry((w - 100) / 2, 200, 100, 40);
    titleView_ = new QWidget;
    titleView_->resize(w - 108, 30);
    search_ = new QPushButton(QStringLiteral("搜索"), titleView_);
    navigationItem()->setTitleView(titleView_);
  }
  void viewDidLayoutSubviews() override {
    const int w = view()->width(), h = view()->height();
    if (fault_ != Fault::PlacedOnceFromTheWindow) button_->setGeometry(w - 70, 100, 60, 30);
    if (fault_ != Fault::CentredOnceFromTheWindow) login_->setGeometry((w - 100) / 2, 200, 100, 40);
    if (fault_ != Fault::TitleViewSizedOnce) titleView_->resize(w - 108, 30);
    search_->setGeometry(titleView_->width() - 30, 4, 22, 22);
    sheet_->setGeometry(0, h - 40, w, 40);
    clock_->setText(QStringLiteral("-0:%1").arg(--secondsLeft_, 2, 10, QLatin1Char('0')));
    clock_->setGeometry(10, 140, 60, 20);
    if (fault_ == Fault::HiddenSheetShownOnResize && ++layouts_ > 2) sheet_->show();
    // Designed for a tall phone: at 480 points high the button is below.
    if (fault_ == Fault::TallWithoutScrolling) button_->move(w - 70, 560);
    // Designed 380 points down a 320-point page and scaled by the width only.
    if (fault_ == Fault::GrownFromTheWidthAlone) button_->move(w - 70, 380 * w / 320);
  }

 private:
  Fault fault_;
  QPushButton *button_ = nullptr;
  QPushButton *login_ = nullptr;
  QPointer<QWidget> titleView_;  // the bar's
  QPushButton *search_ = nullptr;
  QPushButton *sheet_ = nullptr;
  QLabel *clock_ = nullptr;
  int secondsLeft_ = 60;
  int layouts_ = 0;
};

// What a late page shows: the member's friends, asked for over the
// messaging link and then counted on the pool, slowly, before they show.
class LatePage : public ui::ViewController {
 public:
  void viewDidLoad() override {
    QPointer<LatePage> self(this);
    ImClient::shared().chatService().fetchContactsAsync([self](const ImContactList &contacts, const ImError &) {
      if (!self) return;
      Dispatch::globalAsync([self, n = contacts.size()] {
        QThread::msleep(300);
        Dispatch::mainAsync([self, n] {
          if (self) self->showFriends(n);
        });
      });
    });
  }
  void viewDidLayoutSubviews() override {
    if (friends_) friends_->setGeometry(10, 100, view()->width() - 20, 30);
  }

 private:
  void showFriends(qsizetype n) {
    friends_ = new QLabel(QStringLiteral("%1位好友").arg(n), view());
    viewDidLayoutSubviews();
    friends_->show();
  }
  QLabel *friends_ = nullptr;
};

// Tags as chips, made anew whenever the width changes, as a tag row does.
// The chips live in storage of the page's own, each time in the other order
// of slots: a chip made anew takes the memory another chip had, as the
// allocator may hand it out, and is still the same chip in the same place.
class ChipsPage : public ui::ViewController {
 public:
  ~ChipsPage() override { clear(); }
  void viewDidLayoutSubviews() override {
    if (view()->width() == width_) return;
    width_ = view()->width();
    clear();
    flipped_ = !flipped_;
    const QString tags[kChips] = {QStringLiteral("创业"), QStringLiteral("交流"), QStringLiteral("北京")};
    for (int i = 0; i < kChips; ++i) {
      chips_[i] = ::new (slots_[flipped_ ? kChips - 1 - i : i]) Chip(tags[i], view());
      chips_[i]->setGeometry(20 + 70 * i, 100, 60, 30);
      chips_[i]->show();
    }
  }

 private:
  // Deleted by its parent or here, it gives no memory back: the slot is the page's.
  struct Chip : QLabel {
    using QLabel::QLabel;
    static void operator delete(void *) {}
  };
  static constexpr int kChips = 3;
  void clear() {
    for (QPointer<Chip> &c : chips_) delete c.data();
  }
  alignas(Chip) unsigned char slots_[kChips][sizeof(Chip)];
  QPointer<Chip> chips_[kChips];
  int width_ = -1;
  bool flipped_ = false;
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

// A list whose rows grow with the page (a line of a 14-point font, 30
// points high), their heights kept once measured, as a page keeps its
// comments' heights. The fault: the heights kept for the width alone, so a
// window made shorter or taller leaves the rows at the old growth while their
// cells draw at the new one.
class RowCachePage : public ui::ViewController, ui::TableViewDataSource, ui::TableViewDelegate {
 public:
  explicit RowCachePage(bool keptForTheWidthAlone) : byWidthAlone_(keptForTheWidthAlone) {}

  void viewDidLoad() override {
    table_ = new ui::TableView(view());
    table_->setDataSource(this);
    table_->setDelegate(this);
  }
  void viewDidLayoutSubviews() override { table_->setGeometry(view()->rect()); }
  int numberOfRowsInSection(ui::TableView *, int) override { return 3; }
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *t, const ui::IndexPath &p) override {
    auto *cell = static_cast<Row *>(t->dequeueReusableCellWithIdentifier(QStringLiteral("row")));
    if (!cell) cell = new Row;
    cell->words->setText(QStringLiteral("第%1条评论").arg(p.row + 1));
    return cell;
  }
  double heightForRowAtIndexPath(ui::TableView *t, const ui::IndexPath &p) override {
    const ui::LaidOutSize now = ui::LaidOutSize::at(t->viewport()->width());
    if (byWidthAlone_ ? now.width != heightsFor_.width : now != heightsFor_) {
      heights_.clear();
      heightsFor_ = now;
    }
    if (!heights_.contains(p.row)) heights_.insert(p.row, 30 * now.growth);
    return heights_.value(p.row);
  }

 private:
  struct Row : ui::TableViewCell {
    Row() : ui::TableViewCell(CellStyle::Default, QStringLiteral("row")), words(new QLabel(contentView())) {}
    void layoutSubviews() override {
      ui::TableViewCell::layoutSubviews();
      QFont f = words->font();
      f.setPixelSize(qRound(14 * ui::Screen::pointsFor(width())));
      words->setFont(f);
      words->setGeometry(10, 0, width() - 20, height());
    }
    QLabel *words;
  };
  bool byWidthAlone_;
  ui::TableView *table_ = nullptr;
  QHash<int, double> heights_;
  ui::LaidOutSize heightsFor_;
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

  const std::string wide = joined(findingsFor(PlantedPage::Fault::GrownFromTheWidthAlone));
  EXPECT_NE(wide.find("opened at 1200x900: QPushButton \"发布\""), std::string::npos) << wide;
  EXPECT_NE(wide.find("resized from 375x667 to 1280x720: QPushButton \"发布\""), std::string::npos) << wide;
  EXPECT_EQ(wide.find("320x480"), std::string::npos) << wide;

  const std::string clock = joined(findingsFor(PlantedPage::Fault::UnmarkedClock));
  EXPECT_NE(clock.find("after the round trip: QLabel \"-0:"), std::string::npos) << clock;
  EXPECT_NE(clock.find("became QLabel \"-0:"), std::string::npos) << clock;
}

// Placed once from the window when the page opens and never again: inside
// the window at every size, as it was back at 375x667, so only the page
// opened at a size shows where it should be.
TEST_F(PlantedPagesTest, APartPlacedOnceAtLoadDiffersFromThePageOpenedAtTheSize) {
  struct Case {
    PlantedPage::Fault fault;
    std::string kind, part;  // as a finding names them
  };
  for (const Case &c : {Case{PlantedPage::Fault::CentredOnceFromTheWindow, ": QPushButton font", "QPushButton \"登录\""},
                        Case{PlantedPage::Fault::TitleViewSizedOnce, ": bar: QPushButton font", "QPushButton \"搜索\""}}) {
    const std::vector<std::string> findings = findingsFor(c.fault);
    SCOPED_TRACE(c.part + "\n" + joined(findings));
    for (const std::string size : {"320x480", "690x950"}) {
      const std::string where = "resized from 375x667 to " + size + ", unlike the page opened at " + size + c.kind;
      EXPECT_TRUE(std::any_of(findings.begin(), findings.end(), [&](const std::string &f) {
        return f.rfind(where, 0) == 0 && f.find(c.part + " (") != std::string::npos;
      })) << size;
    }
    // Nothing but the comparison with the page opened at the size sees it.
    for (const std::string &f : findings) EXPECT_NE(f.find("unlike the page opened at"), std::string::npos) << f;
  }
}

// Row heights kept for the width alone pass every width change and fail
// each height-only one at a wide width, where the growth follows the height.
TEST_F(PlantedPagesTest, RowHeightsKeptForTheWidthAloneFailAWindowMadeShorterOrTaller) {
  const auto findings = [this](bool byWidthAlone) {
    return sweepFindings("row-cache", [this, byWidthAlone] {
      hubNav()->pushViewController(new RowCachePage(byWidthAlone), false);
      return pushedOnHub();
    });
  };
  EXPECT_EQ(joined(findings(false)), "");
  const std::vector<std::string> kept = findings(true);
  SCOPED_TRACE(joined(kept));
  for (const std::string step : {"690x950 to 690x700, unlike the page opened at 690x700",
                                 "690x700 to 690x950, unlike the page opened at 690x950",
                                 "1200x900 to 1200x600, unlike the page opened at 1200x600",
                                 "1200x600 to 1200x900, unlike the page opened at 1200x900"})
    EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const std::string &f) {
      return f.rfind("resized from " + step + ": row ", 0) == 0 && f.find("第1条评论") != std::string::npos;
    })) << step;
  for (const std::string &f : kept) EXPECT_EQ(f.find("375x667"), std::string::npos) << f;
}

TEST_F(PlantedPagesTest, APageIsMeasuredOnceWhatItLoadsHasLanded) {
  EXPECT_EQ(joined(sweepFindings("late", [this] {
              hubNav()->pushViewController(new LatePage, false);
              return pushedOnHub();
            })),
            "");
}

TEST_F(PlantedPagesTest, PartsMadeAnewAreComparedWithThoseTheyReplaced) {
  EXPECT_EQ(joined(sweepFindings("chips", [this] {
              hubNav()->pushViewController(new ChipsPage, false);
              return pushedOnHub();
            })),
            "");
}

TEST_F(PlantedPagesTest, AWaitForWhatNeverLandsSaysWhatItWaitedFor) {
  UnderWay::Hold loading(UnderWay::Kind::Web);
  EXPECT_EQ(landed::waitUntilLanded(200), "still under way after 200 ms: Web 1");
}

TEST_F(PlantedPagesTest, APageThatPlacesNothingFailsTheSweep) {
  const std::string unplaced = joined(sweepFindings("unplaced", [this] {
    hubNav()->pushViewController(new UnplacedPage, false);
    return pushedOnHub();
  }));
  EXPECT_NE(unplaced.find("resized from 375x667 to 320x480: QPushButton \"发布\""), std::string::npos) << unplaced;
}

}  // namespace
