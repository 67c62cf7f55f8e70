// The thin entry: the application object, the Chinese UI font, the delegate.
#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

#include "AppDelegate.h"
#include "AppFont.h"
#include "MallocArenas.h"
#include "Preferences.h"
#include "RunSettings.h"
#include "StartupReport.h"
#include "WebView.h"

namespace {
// "--data DIR" or "--data=DIR": a data folder of its own, so two copies can run side by side.
QString dataFolderOption(const QStringList &args) {
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--data") && i + 1 < args.size()) return args[i + 1];
    if (args[i].startsWith(QLatin1String("--data="))) return args[i].mid(7);
  }
  return {};
}
}  // namespace

int main(int argc, char **argv) {
  StartupReport::begin();
  MallocArenas::limit();
  ui::WebView::prepareEnvironment();
  QApplication app(argc, argv);
  StartupReport::mark("app");
  QApplication::setApplicationName(QStringLiteral("creditcircle"));
  // The window's title; a copy with a data folder of its own also names the
  // folder, so two copies side by side are told apart.
  QString title = QStringLiteral("诚信圈");
  if (const QString data = dataFolderOption(QApplication::arguments()); !data.isEmpty()) {
    Preferences::setDataDirectory(data);
    title += QStringLiteral(" — ") + QFileInfo(QDir::cleanPath(data)).fileName();
  }
  QApplication::setApplicationDisplayName(title);
  AppFont::apply();
  StartupReport::mark("fonts");
  for (const QString &problem : RunSettings::apply(QProcessEnvironment::systemEnvironment()))
    std::fprintf(stderr, "%s\n", qPrintable(problem));
  AppDelegate delegate;
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&delegate] { delegate.applicationWillTerminate(); });
  delegate.applicationDidFinishLaunchingWithOptions({});
  StartupReport::watchFirstFrame(delegate.window());
  return app.exec();
}
