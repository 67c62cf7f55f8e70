// Message rows: the row heights of 10,000 mixed messages, and a table of
// 10,000 message cells scrolled one screen (cell widgets and memory must not
// follow the row count).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <QApplication>
#include <memory>
#include <vector>

#include "BenchKit.h"
#include "EMChatViewBaseCell.h"
#include "TableView.h"

namespace {

// The window and the table in it are both given this size, so the table fills the window exactly.
constexpr int kCellsWidth = 375;
constexpr int kCellsHeight = 667;

// Every field follows from the index alone, so the 100-row list equals the first 100 rows of the
// 10,000-row one. Index 7 gives type 3, a received message, messageType 0, the second text and a
// size of 107 x 149.
std::vector<MessageModelPtr> mixedMessages(int count) {
  std::vector<MessageModelPtr> out;
  out.reserve(size_t(count));
  const QString texts[] = {QStringLiteral("好"), QStringLiteral("明天上午十点在公司门口见，记得带上合同 www.example.com"),
                           QStringLiteral("电话 138-0013-8000，有事打给我😀")};
  for (int i = 0; i < count; ++i) {
    auto m = std::make_shared<MessageModel>();
    m->type = 1 + i % 5;
    m->isSender = i % 2 == 0;
    m->messageType = i % 3 == 0 ? 1 : 0;
    m->username = QStringLiteral("10024%1").arg(i % 10);
    m->content = texts[i % 3];
    m->size = QSizeF(100 + i % 200, 100 + (i * 7) % 200);
    m->address = QStringLiteral("北京市东城区东长安街");
    m->time = i % 60;
    m->message = ImMessage::create(QStringLiteral("1002418"),
                                   {ImMessageBody::createWith(ImTextContent::create(m->content))});
    m->message->setSendPhase(ImSendState::Delivered);
    out.push_back(m);
  }
  return out;
}

// Linux gives ru_maxrss in kilobytes. It is the whole process's high-water mark and never falls,
// so a case also reports what earlier ones reached.
double cellsPeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

void BM_RowHeights(benchmark::State &state) {
  const auto models = mixedMessages(int(state.range(0)));
  for (auto _ : state) {
    double total = 0;
    // Summed and handed to DoNotOptimize so that the compiler can't drop the calls.
    for (const auto &m : models) total += EMChatViewCell::tableViewHeightForRowAtIndexPath(nullptr, {}, m);
    benchmark::DoNotOptimize(total);
  }
}

class MessageRows : public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  explicit MessageRows(std::vector<MessageModelPtr> models) : models_(std::move(models)) {}
  int numberOfRowsInSection(ui::TableView *, int) override { return int(models_.size()); }
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &p) override {
    const MessageModelPtr &m = models_[size_t(p.row)];
    const QString id = EMChatViewBaseCell::cellIdentifierForMessageModel(m);
    // The cast holds only while every cell queued under these identifiers is an EMChatViewCell, as
    // the ones made below are.
    auto *cell = static_cast<EMChatViewCell *>(table->dequeueReusableCellWithIdentifier(id));
    if (!cell) cell = new EMChatViewCell(m, id);
    // Needed on both paths, since a reused cell comes back from another row.
    cell->setMessageModel(m);
    return cell;
  }
  double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &p) override {
    return EMChatViewCell::tableViewHeightForRowAtIndexPath(nullptr, p, models_[size_t(p.row)]);
  }

 private:
  std::vector<MessageModelPtr> models_;
};

void BM_ScrollMessages(benchmark::State &state) {
  // Declared before the table, which is given its address, so it is destroyed after it.
  MessageRows rows(mixedMessages(int(state.range(0))));
  QWidget window;
  window.resize(kCellsWidth, kCellsHeight);
  window.show();
  ui::TableView table(ui::TableView::Style::Plain, &window);
  table.setGeometry(0, 0, kCellsWidth, kCellsHeight);
  table.setDataSource(&rows);
  table.setDelegate(&rows);
  // Qt doesn't show a child added to a parent already on screen until it is shown itself.
  table.show();
  table.reloadData();
  benchScroll(state, &table, {.step = 40});
  state.counters["peak_MB"] = cellsPeakMegabytes();
}

}  // namespace

BENCHMARK(BM_RowHeights)->Arg(10000)->Unit(benchmark::kMillisecond);
// The smaller size is registered first, as a peak left by 10,000 rows would hide its own.
BENCHMARK(BM_ScrollMessages)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return benchMain(argc, argv); }
