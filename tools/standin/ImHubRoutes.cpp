// HTTP side of the messaging host: attachment uploads (with a ticket asked on
// the socket) and downloads under unguessable names, and the 127.0.0.1
// controls a developer uses to change groups as an owner would.
#include "ImAccountBook.h"
#include "ImHub.h"
#include "Routes.h"
#include "Standin.h"
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <httplib.h>

namespace {
void imRoutesJson(httplib::Response &res, int status, const QJsonObject &body) {
  res.status = status;
  res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json; charset=utf-8");
}

QString imRoutesParam(const httplib::Request &req, const char *name) {
  return QString::fromStdString(req.get_param_value(name)).trimmed();
}

QString imRoutesNewName() {
  QString out;
  for (int i = 0; i < 4; ++i) out += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
  return out;
}

// The group control routes share their checks: a group id and a member id.
bool imRoutesGroupArgs(const httplib::Request &req, httplib::Response &res, QString *group, QString *user, bool needUser) {
  *group = imRoutesParam(req, "groupId");
  *user = imRoutesParam(req, "user");
  if (!ImAccountBook::isValidAccount(*group) || (needUser && !ImAccountBook::isValidAccount(*user))) {
    imRoutesJson(res, 400, {{"ok", false}, {"error", "groupId or user missing or malformed"}});
    return false;
  }
  return true;
}
}  // namespace

void registerImRoutes(Standin &standin) {
  ImHub *hub = &standin.hub();
  standin.http().Post(R"(/im/upload/([0-9a-f]{32}))", [hub](const httplib::Request &req, httplib::Response &res) {
    const std::optional<ImHub::Ticket> ticket = hub->takeTicket(QString::fromStdString(req.matches[1]));
    if (!ticket) return imRoutesJson(res, 403, {{"ok", false}, {"error", "no such ticket"}});
    if (qint64(req.body.size()) > std::min(ticket->bytes, ImHub::kMaxUploadBytes))
      return imRoutesJson(res, 413, {{"ok", false}, {"error", "larger than announced"}});
    const QString name = imRoutesNewName();
    QSaveFile f(QDir(hub->fileDirectory()).filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(req.body.data(), qint64(req.body.size())) < 0 || !f.commit())
      return imRoutesJson(res, 500, {{"ok", false}, {"error", "not stored"}});
    imRoutesJson(res, 200, {{"ok", true}, {"url", hub->fileUrl(name)}});
  });
  standin.http().Get(R"(/im/files/([0-9a-f]{32}))", [hub](const httplib::Request &req, httplib::Response &res) {
    QFile f(QDir(hub->fileDirectory()).filePath(QString::fromStdString(req.matches[1])));
    if (!f.open(QIODevice::ReadOnly)) {
      res.status = 404;
      return;
    }
    const QByteArray data = f.readAll();
    res.set_content(data.constData(), size_t(data.size()), "application/octet-stream");
  });

  standin.http().Post("/standin/im/group/rename", [hub](const httplib::Request &req, httplib::Response &res) {
    QString group, user;
    if (!imRoutesGroupArgs(req, res, &group, &user, false)) return;
    const QString title = imRoutesParam(req, "title");
    if (title.isEmpty() || title.size() > 64) return imRoutesJson(res, 400, {{"ok", false}, {"error", "title missing or too long"}});
    if (!hub->renameGroup(group, title)) return imRoutesJson(res, 404, {{"ok", false}, {"error", "no such group"}});
    imRoutesJson(res, 200, {{"ok", true}, {"groupId", group}, {"title", title}});
  });
  standin.http().Post("/standin/im/group/remove", [hub](const httplib::Request &req, httplib::Response &res) {
    QString group, user;
    if (!imRoutesGroupArgs(req, res, &group, &user, true)) return;
    if (!hub->removeMember(group, user)) return imRoutesJson(res, 404, {{"ok", false}, {"error", "no such group or member"}});
    imRoutesJson(res, 200, {{"ok", true}, {"groupId", group}, {"user", user}});
  });
  standin.http().Post("/standin/im/group/mute", [hub](const httplib::Request &req, httplib::Response &res) {
    QString group, user;
    if (!imRoutesGroupArgs(req, res, &group, &user, true)) return;
    const QString muted = imRoutesParam(req, "muted");
    if (muted != QLatin1String("1") && muted != QLatin1String("0"))
      return imRoutesJson(res, 400, {{"ok", false}, {"error", "muted must be 1 or 0"}});
    if (!hub->muteGroup(group, user, muted == QLatin1String("1")))
      return imRoutesJson(res, 404, {{"ok", false}, {"error", "no such group or member"}});
    imRoutesJson(res, 200, {{"ok", true}, {"groupId", group}, {"user", user}, {"muted", muted == QLatin1String("1")}});
  });
}
