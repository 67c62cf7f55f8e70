// Controls for tests and a person at the keyboard; the hosts listen on 127.0.0.1 only.
#include "ImAccountBook.h"
#include "ImHub.h"
#include "Routes.h"
#include "Standin.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <httplib.h>

namespace {
void json(httplib::Response &res, int status, const QJsonObject &body) {
  res.status = status;
  res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json; charset=utf-8");
}
}  // namespace

void registerAdminRoutes(Standin &standin) {
  // Signs the account out of every device, as a sign-in on a second device would.
  standin.http().Post("/standin/kick", [&standin](const httplib::Request &req, httplib::Response &res) {
    const QString user = QString::fromStdString(req.get_param_value("user"));
    if (!ImAccountBook::isValidAccount(user)) return json(res, 400, {{"ok", false}, {"error", "user missing or malformed"}});
    if (!standin.accounts().exists(user)) return json(res, 404, {{"ok", false}, {"error", "no such account"}});
    const bool online = standin.hub().isOnline(user);
    ImHub *hub = &standin.hub();
    standin.postToMain([hub, user]() { hub->kick(user); });
    json(res, 200, {{"ok", true}, {"user", user}, {"online", online}});
  });
}
