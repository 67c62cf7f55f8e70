// The thin entry: the application object, the Chinese UI font, the delegate.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include "AppDelegate.h"
#include "WebView.h"

int main(int argc, char **argv) {
  ui::WebView::prepareEnvironment();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("creditcircle"));
  // Same CJK font on every machine, so text measures the same everywhere.
  const QString cjk = QStringLiteral("WenQuanYi Micro Hei");
  if (QFontDatabase::families().contains(cjk)) {
    QFont font(cjk);
    font.setPixelSize(14);
    QApplication::setFont(font);
  }
  AppDelegate delegate;
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&delegate] { delegate.applicationWillTerminate(); });
  QObject::connect(&app, &QGuiApplication::applicationStateChanged, &delegate, [&delegate](Qt::ApplicationState s) {
    if (s == Qt::ApplicationActive) delegate.applicationDidBecomeActive();
    else delegate.applicationWillResignActive();
  });
  delegate.applicationDidFinishLaunchingWithOptions({});
  return app.exec();
}
