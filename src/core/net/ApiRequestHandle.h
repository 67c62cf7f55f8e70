#pragma once
// The usual way a page sends an API call: address on the API (or image)
// host, the page's loading text in the status HUD, identity headers on the
// shared client, token and server key pieces kept from the reply headers,
// the page called back on the main thread, and the completion text shown as
// a hint through the controller that was current when the call was made.
//
// A page owns one handle. If the handle is destroyed before the reply comes
// (the page went away), the page's callback is not called; the HUD is still
// hidden and the reply headers still kept.
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

class ApiRequestHandle : public QObject {
  Q_OBJECT
 public:
  // reply: the parsed reply (an empty map on failure); success: a reply came.
  using Block = std::function<void(const QVariant &reply, bool success)>;
  enum Method { GET = 0, POST = 1 };

  explicit ApiRequestHandle(QObject *parent = nullptr);

  // A null loadingString or completeString means none. headerField is not read.
  void requestWithURL(const QString &path, const QVariantMap &parameters, int httpMethod, const QString &headerField,
                      const QString &loadingString, const QString &completeString, Block block);
  void requestImgsUrlWithURL(const QString &path, const QVariantMap &parameters, int httpMethod,
                             const QString &headerField, const QString &loadingString, const QString &completeString,
                             Block block);

  // "%@%@" of the host's base address and the path, unchanged.
  static QString getRequestURL(const QString &path);
  static QString getRequestImgsURL(const QString &path);

 private:
  void send(const QString &address, const QVariantMap &parameters, int httpMethod, const QString &loadingString,
            const QString &completeString, Block block);
};
