// Typing into the chat input bar: each keystroke runs the text-change steps
// (measure the text, apply the height, show send or more). With a
// 1,500-unit text they must stay under 2 ms a keystroke, about as cheap as
// with a short one. Keystrokes alternate a typed character and a backspace so
// the text keeps its length.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "BenchKit.h"
#include "ChatInputTextView.h"
#include "DXMessageToolBar.h"

namespace {

struct ChatInputBenchDelegate : DXMessageToolBarDelegate {
  void didChangeFrameToHeight(double) override {}
};

QString chatInputBenchText(int units) {
  const QString phrase = QStringLiteral("今天下午三点在公司门口见面，记得带上合同 and the invoice 2024. ");
  QString text;
  while (text.size() < units) text += phrase;
  return text.left(units);
}

void chatInputBenchKey(QWidget *w, int key, const QString &text) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &down);
}

void BM_TypeKeystroke(benchmark::State &state) {
  QWidget screen;
  screen.resize(375, 667);
  ChatInputBenchDelegate delegate;
  auto *bar = new DXMessageToolBar(QRect(0, 667 - 46, 375, 46), false, &screen);
  bar->setDelegate(&delegate);
  screen.show();
  ChatInputTextView *input = bar->inputTextView();
  input->setText(chatInputBenchText(int(state.range(0))));
  bar->textViewDidChange(input);
  input->moveCursor(QTextCursor::End);
  for (auto _ : state) {
    chatInputBenchKey(input, Qt::Key_unknown, QStringLiteral("好"));
    chatInputBenchKey(input, Qt::Key_Backspace, QString());
  }
  if (input->text().size() != state.range(0)) state.SkipWithError("the text changed its length");
  state.SetItemsProcessed(state.iterations() * 2);
  state.counters["per_keystroke"] =
      benchmark::Counter(double(state.iterations() * 2), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["bar_height"] = bar->height();
}

// The steps alone, run by the bar after it changed the text itself.
void BM_TextChangeSteps(benchmark::State &state) {
  QWidget screen;
  screen.resize(375, 667);
  ChatInputBenchDelegate delegate;
  auto *bar = new DXMessageToolBar(QRect(0, 667 - 46, 375, 46), false, &screen);
  bar->setDelegate(&delegate);
  screen.show();
  ChatInputTextView *input = bar->inputTextView();
  input->setText(chatInputBenchText(int(state.range(0))));
  for (auto _ : state) bar->textViewDidChange(input);
}

}  // namespace

BENCHMARK(BM_TypeKeystroke)->Arg(10)->Arg(1500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextChangeSteps)->Arg(10)->Arg(1500)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) { return benchMain(argc, argv); }
