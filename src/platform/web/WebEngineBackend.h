#pragma once
// The browser engine behind ui::WebView. It lives in a module of its own
// (Chromium through Qt WebEngine) that is loaded when the first web view is
// made: loading it with the program cost the start of every run a few
// hundred milliseconds, and most runs never open a web page.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace ui {

// Why a load failed. Code and domain as the engine reports them.
struct WebViewError {
  int code = 0;
  QString domain;
  QString description;
  QUrl url;
};

class WebEngineBackend {
 public:
  enum class LoadStatus { Started, Succeeded, Failed };
  using LoadReport = std::function<void(LoadStatus status, const WebViewError &error)>;

  virtual ~WebEngineBackend() = default;
  // The engine's widget, a child of the parent given at creation.
  virtual QWidget *widget() const = 0;
  virtual void load(const QUrl &url) = 0;
  // A POST of a form body (application/x-www-form-urlencoded), nothing else set.
  virtual void post(const QUrl &url, const QByteArray &body) = 0;
  virtual void reload() = 0;
  virtual void stop() = 0;
  virtual QUrl url() const = 0;
  virtual void toPlainText(std::function<void(const QString &)> done) const = 0;
  virtual void runJavaScript(const QString &script) = 0;
  // Whether the engine runs the page as a shown one while its widget is
  // hidden: a hidden page's process is put behind every other.
  virtual void setPageShown(bool shown) = 0;

  // A new engine view in parent, reporting every load; null when the module
  // cannot be loaded.
  static WebEngineBackend *create(QWidget *parent, LoadReport report);
};

}  // namespace ui

// The module's one entry.
using CreditCircleWebEngineFactory = ui::WebEngineBackend *(*)(QWidget *parent, ui::WebEngineBackend::LoadReport report);
