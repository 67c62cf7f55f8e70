#include "WebEngineBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLibrary>
#include <QOpenGLContext>

#include "Log.h"

// Qt's own setter of the shared GL context (exported by Qt GUI, declared in
// its private headers); what the application object does at start with
// Qt::AA_ShareOpenGLContexts.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

// Where the build put the module (WebEngineModulePath.cpp).
extern const char kWebEngineModuleBuilt[];

namespace ui {

namespace {
// The engine shares GL contexts with the widgets. Made here, with the first
// web view, rather than at every start (the attribute would make it then).
void makeWebEngineShareContext() {
  if (!qGuiApp || QOpenGLContext::globalShareContext()) return;
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  auto *context = new QOpenGLContext(qGuiApp);
  context->setFormat(QSurfaceFormat::defaultFormat());
  context->create();
  qt_gl_set_global_share_context(context);
}

// Next to the program first (an installed app), then where the build put it.
CreditCircleWebEngineFactory loadWebEngineFactory() {
  static CreditCircleWebEngineFactory factory = [] {
    makeWebEngineShareContext();
    const QString name = QStringLiteral("libcreditcircle_webengine.so");
    QStringList places;
    if (QCoreApplication::instance()) places << QDir(QCoreApplication::applicationDirPath()).filePath(name);
    places << QString::fromUtf8(kWebEngineModuleBuilt);
    for (const QString &path : places) {
      QLibrary module(path);
      if (!module.load()) continue;
      if (auto f = reinterpret_cast<CreditCircleWebEngineFactory>(module.resolve("creditcircle_create_web_engine")))
        return f;
    }
    Log::line(QStringLiteral("web view: the web engine module cannot be loaded"));
    return CreditCircleWebEngineFactory(nullptr);
  }();
  return factory;
}
}  // namespace

WebEngineBackend *WebEngineBackend::create(QWidget *parent, LoadReport report) {
  const CreditCircleWebEngineFactory factory = loadWebEngineFactory();
  return factory ? factory(parent, std::move(report)) : nullptr;
}

}  // namespace ui
