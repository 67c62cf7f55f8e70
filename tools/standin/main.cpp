// standin --data DIR [--http-port N] [--ws-port N]: the local stand-in hosts.
#include "ImHub.h"
#include "Standin.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

// Turns the command line into one running Standin and blocks in Qt's event loop until the
// application quits. Exit status 2 means unusable arguments, 1 that the ports could not be opened;
// otherwise it is the event loop's own result.
int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("本地替身服务：API、图片、交友、下载与即时通讯"));
  parser.addHelpOption();
  QCommandLineOption data(QStringLiteral("data"), QStringLiteral("状态文件夹"), QStringLiteral("DIR"));
  QCommandLineOption http(QStringLiteral("http-port"), QStringLiteral("HTTP 端口"), QStringLiteral("PORT"),
                          QString::number(Standin::defaultHttpPort()));
  QCommandLineOption ws(QStringLiteral("ws-port"), QStringLiteral("WebSocket 端口"), QStringLiteral("PORT"),
                        QString::number(Standin::defaultWsPort()));
  parser.addOptions({data, http, ws});
  parser.process(app);
  if (!parser.isSet(data)) {
    std::fprintf(stderr, "缺少 --data DIR\n");
    return 2;
  }
  bool okHttp = false, okWs = false;
  const uint httpPort = parser.value(http).toUInt(&okHttp);
  const uint wsPort = parser.value(ws).toUInt(&okWs);
  // The range is checked before the casts to quint16 below, which would wrap 65536 to 0. The ok
  // flags are needed because toUInt also returns 0 on failure, and 0 passes here.
  if (!okHttp || !okWs || httpPort > 65535 || wsPort > 65535) {
    std::fprintf(stderr, "端口无效\n");
    return 2;
  }
  Standin standin(parser.value(data));
  // Every member finds the robot's conversation in his chat list.
  standin.hub().setRobotGreetings(true);
  if (!standin.start(quint16(httpPort), quint16(wsPort))) {
    std::fprintf(stderr, "无法监听端口 %u / %u\n", httpPort, wsPort);
    return 1;
  }
  std::fprintf(stderr, "替身服务已启动: http://127.0.0.1:%u/  ws://127.0.0.1:%u/\n", standin.httpPort(), standin.wsPort());
  // Timers parented to standin, such as the upload sweep's, fire only while this loop runs.
  const int rc = app.exec();
  standin.stop();
  return rc;
}
