// Controls for tests and a person at the keyboard; the hosts listen on 127.0.0.1 only.
#include "ImAccountBook.h"
#include "ImHub.h"
#include "Routes.h"
#include "Standin.h"
#include "StandinStore.h"
#include <QCoreApplication>
#include <QDir>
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
  // Says these are the stand-in hosts, on which folder and ports, and which
  // process: scripts/run uses hosts already running on its ports only when
  // they are these, on its folder. The messaging host listens already: its
  // port is read here, not on the handlers' threads.
  const QJsonObject about{{"standin", true},
                          {"data", QDir(standin.store().dataDir()).absolutePath()},
                          {"wsPort", standin.wsPort()},
                          {"pid", QCoreApplication::applicationPid()}};
  standin.http().Get("/standin/about", [&standin, about](const httplib::Request &, httplib::Response &res) {
    QJsonObject body = about;
    body.insert("httpPort", standin.httpPort());
    json(res, 200, body);
  });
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
