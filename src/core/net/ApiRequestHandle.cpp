/*
 * Sends a page's call through the shared client and brings the reply back to the page, the HUD and
 * the stored preferences. Both public request methods only choose the host and pass on to send,
 * which puts up the loading text, sets the identity fields and then issues a POST or a GET. The
 * completions hold guarded pointers to the handle and the controller, because either may be
 * destroyed before the reply arrives.
 */
#include "ApiRequestHandle.h"
#include "ApiHttpClient.h"
#include "Dispatch.h"
#include "HostConfig.h"
#include "IdentityHeaders.h"
#include "Log.h"
#include "Preferences.h"
#include "StatusHud.h"
#include "Value.h"
#include "ViewController.h"
#include <QPointer>

namespace {

// Keeps the server's "Token" when it is a non-empty text.
void keepToken(const WebResponse &response) {
  const QString token = response.header("Token");
  // A reply without the header, or with an empty one, leaves the stored token as it was.
  if (!token.isEmpty()) Preferences::standard().setObject(QStringLiteral("token"), token);
}

void keepServerPieces(const WebResponse &response) {
  Preferences &prefs = Preferences::standard();
  const struct {
    const char *header, *key;
  } pieces[] = {{"cct", "serverCct"}, {"bt", "serverBt"}, {"pl", "serverPl"}};
  for (const auto &p : pieces) {
    const QString v = response.header(p.header);
    // Unlike the token, a piece missing from the reply is removed, so no value from an earlier
    // reply is left beside the new ones.
    if (v.isNull()) prefs.removeObject(QString::fromLatin1(p.key));
    else prefs.setObject(QString::fromLatin1(p.key), v);
  }
  prefs.synchronize();
}

bool resultIsOne(const QVariant &reply) {
  // The map test comes first, so a reply that is a list or a plain text counts as not one.
  return Value::isMap(reply) && Value::intValue(reply.toMap().value(QStringLiteral("Result"))) == 1;
}

}  // namespace

ApiRequestHandle::ApiRequestHandle(QObject *parent) : QObject(parent) {}

QString ApiRequestHandle::getRequestURL(const QString &path) { return HostConfig::apiHost() + path; }

QString ApiRequestHandle::getRequestImgsURL(const QString &path) { return HostConfig::imageHost() + path; }

void ApiRequestHandle::requestWithURL(const QString &path, const QVariantMap &parameters, int httpMethod,
                                      const QString &, const QString &loadingString, const QString &completeString,
                                      Block block) {
  send(getRequestURL(path), parameters, httpMethod, loadingString, completeString, std::move(block));
}

void ApiRequestHandle::requestImgsUrlWithURL(const QString &path, const QVariantMap &parameters, int httpMethod,
                                             const QString &, const QString &loadingString,
                                             const QString &completeString, Block block) {
  send(getRequestImgsURL(path), parameters, httpMethod, loadingString, completeString, std::move(block));
}

void ApiRequestHandle::send(const QString &address, const QVariantMap &parameters, int httpMethod,
                            const QString &loadingString, const QString &completeString, Block block) {
  QPointer<ApiRequestHandle> self(this);
  if (httpMethod != POST && httpMethod != GET) {
    // Nothing is sent; tell the page so it is not left waiting.
    Log::line(QStringLiteral("request handle: unsupported method %1").arg(httpMethod));
    // The refusal is posted to the main thread instead of being called from here, so the page
    // hears of it the way it hears of a reply. The handle is checked again when the posted call
    // runs.
    Dispatch::mainAsync([self, block] {
      if (self && block) block(QVariantMap(), false);
    });
    return;
  }

  QPointer<ui::ViewController> controller(ui::ViewController::currentViewController());
  if (!loadingString.isNull()) ui::StatusHud::showBusyText(loadingString);

  // The fields go on the client before the call because it copies its header fields onto the
  // request while queueing it; set afterwards, they would miss this request.
  ApiHttpClient *client = ApiHttpClient::sharedClient();
  // The session pieces are secrets: set on the request, never logged.
  for (const IdentityHeaders::Field &f : IdentityHeaders::compute(IdentityHeaders::Way::Handle))
    client->setValue(f.value, f.name);

  auto callPage = [self, block](const QVariant &reply, bool success) {
    if (self && block) block(reply, success);
  };

  if (httpMethod == POST) {
    client->POST(address, parameters,
                 [callPage, controller, completeString](const QVariant &reply, const WebResponse &response,
                                                        const WebError &error) {
                   // Done before the error check, so a token that arrives with a failed reply is
                   // kept too.
                   keepToken(response);
                   if (error) {
                     callPage(QVariantMap(), false);
                     ui::StatusHud::hideStatus();
                     return;
                   }
                   // Stored before the page is told, so a request started in its callback already
                   // finds the new pieces.
                   keepServerPieces(response);
                   callPage(reply, true);
                   ui::StatusHud::hideStatus();
                   // Success only says that a reply came: one with Result 0 reaches the page as
                   // true but shows no hint.
                   if (!completeString.isNull() && resultIsOne(reply) && controller) controller->showHint(completeString);
                 });
    return;
  }

  client->GET(address, parameters,
              [callPage, controller, completeString](const QVariant &reply, const WebResponse &, const WebError &error) {
                if (error) {
                  callPage(QVariantMap(), false);
                  ui::StatusHud::hideStatus();
                } else {
                  callPage(reply, true);
                  ui::StatusHud::hideStatus();
                  // Result is not looked at for a GET; a reply without an error is enough for the
                  // hint.
                  if (!completeString.isNull() && controller) controller->showHint(completeString);
                }
                // Other pages' requests still in flight are left alone: cancelling
                // them here would drop their replies without a word.
              });
}
