// A list row's avatar and name: the cached picture and name shown at once and
// both lookups sent, over 1,000 rows (the replies are left out of the time).
#include "BenchKit.h"
#include "HostConfig.h"
#include "NSStringNow.h"
#include "UIImageViewHeadImage.h"
#include "UILabelPrase.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <benchmark/benchmark.h>

#include "BenchSmoke.h"
#include <httplib.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Runs an HTTP server on a loopback thread that answers the user lookup and serves one small PNG,
// then points the API host at it. Each row gets its own id, with a name and picture path saved
// under it before timing starts. The timed loop fills the same labels again each round, and the
// wait for replies falls in the paused part.
void BM_RowNameAndAvatar(benchmark::State &state) {
  httplib::Server server;
  QImage dot(8, 8, QImage::Format_RGB32);
  dot.fill(Qt::darkGreen);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  dot.save(&buffer, "PNG");
  const std::string pngBytes = png.toStdString();
  server.Post("/API/GetUsersInfoByCRUID", [](const httplib::Request &, httplib::Response &res) {
    // Every id gets this same body; its yl2 is the path of the picture route below and the one
    // saved for each row.
    res.set_content(R"({"Result":1,"Data":{"yl2":"p/a.png","yl3":"张三","SUID":"520001"}})", "application/json; charset=utf-8");
  });
  server.Get("/p/a.png", [&](const httplib::Request &, httplib::Response &res) { res.set_content(pngBytes, "image/png"); });
  // Bound before the thread starts, so the port is known when the host address is built.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(port));

  const int kRows = benchSize(1000, 100);
  std::vector<std::unique_ptr<QLabel>> avatars, names;
  QStringList ids;
  for (int i = 0; i < kRows; ++i) {
    const QString id = QString::number(100000 + i);
    ids << id;
    NSStringNow::saveUserName(QStringLiteral("会员%1").arg(i), id);
    NSStringNow::saveUserImgURL(QStringLiteral("p/a.png"), id);
    avatars.push_back(std::make_unique<QLabel>());
    avatars.back()->resize(40, 40);
    names.push_back(std::make_unique<QLabel>());
  }
  const QImage placeholder(40, 40, QImage::Format_RGB32);
  for (auto _ : state) {
    for (int i = 0; i < kRows; ++i) {
      UIImageViewHeadImage::imageWithUsername(avatars[i].get(), ids[i], placeholder);
      UILabelPrase::setTextWithUsername(names[i].get(), ids[i]);
    }
    state.PauseTiming();
    // Let the replies land before the next round.
    benchSettle(1500);
    state.ResumeTiming();
  }
  // Counts rows, not rounds: 5 rounds of 1,000 rows make 5,000 items.
  state.SetItemsProcessed(state.iterations() * kRows);
  // Must come before the join, as listen_after_bind returns only once the server stops.
  server.stop();
  serving.join();
}
BENCHMARK(BM_RowNameAndAvatar)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(5));

}  // namespace

int main(int argc, char **argv) { return benchMain(argc, argv); }
