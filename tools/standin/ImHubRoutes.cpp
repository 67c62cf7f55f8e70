// HTTP side of the messaging host: attachment uploads (with a ticket asked on
// the socket; each is one of the member's unnamed uploads until a message
// names it, bounded and swept as the image host's are: UnnamedUploads.h) and
// downloads under unguessable names, and the 127.0.0.1 controls a developer
// uses to change groups as an owner would.
#include "ImAccountBook.h"
#include "ImHub.h"
#include "MemberLedger.h"
#include "PrivateFiles.h"
#include "Routes.h"
#include "Standin.h"
#include "StandinStore.h"
#include "UnnamedUploads.h"
#include "StoredFiles.h"
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <httplib.h>
#include <functional>
#include <limits>

namespace {
void imRoutesJson(httplib::Response &res, int status, const QJsonObject &body) {
  res.status = status;
  res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json; charset=utf-8");
}

QString imRoutesParam(const httplib::Request &req, const char *name) {
  return QString::fromStdString(req.get_param_value(name)).trimmed();
}

// The body's length as the request declares it; -1 when it does not.
qint64 imRoutesDeclaredLength(const httplib::Request &req) {
  if (!req.has_header("Content-Length")) return -1;
  const std::string declared = req.get_header_value("Content-Length");
  qint64 length = 0;
  for (char c : declared) {
    if (c < '0' || c > '9') return std::numeric_limits<qint64>::max();
    if (length > std::numeric_limits<qint64>::max() / 10 - 10) return std::numeric_limits<qint64>::max();
    length = length * 10 + (c - '0');
  }
  return length;
}

// An answer given without reading the body. The connection ends after it:
// the unread body must not be taken for the next request. (The server closes
// a connection whose reply provider stops; it writes the whole answer first.)
void imRoutesRefuseUnread(httplib::Response &res, int status, const char *error) {
  res.status = status;
  res.set_header("Connection", "close");
  const std::string body = QJsonDocument(QJsonObject{{"ok", false}, {"error", QLatin1String(error)}})
                               .toJson(QJsonDocument::Compact)
                               .toStdString();
  res.set_content_provider(body.size(), "application/json; charset=utf-8",
                           [body](size_t offset, size_t length, httplib::DataSink &sink) {
                             sink.write(body.data() + offset, length);
                             return false;
                           });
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
  // The host gathers a body before the route sees it: an upload without a
  // fitting ticket is refused from its head, before its bytes are waited for.
  standin.http().PostHeadCheck(R"(/im/upload/([0-9a-f]{32}))", [hub](const httplib::Request &head) -> std::optional<std::string> {
    auto refuse = [](int status, const char *error) {
      return StandinHttp::refusal(status, "application/json; charset=utf-8",
                                  QJsonDocument(QJsonObject{{"ok", false}, {"error", QLatin1String(error)}})
                                      .toJson(QJsonDocument::Compact)
                                      .toStdString());
    };
    const std::optional<ImHub::Ticket> ticket = hub->ticket(QString::fromStdString(head.matches[1]));
    if (!ticket) return refuse(403, "no such ticket");
    if (imRoutesDeclaredLength(head) > std::min(ticket->bytes, ImHub::kMaxUploadBytes))
      return refuse(413, "larger than announced");
    if (head.is_multipart_form_data()) return refuse(415, "the bytes themselves, please");
    return std::nullopt;
  });
  // The ticket and the size it announced are checked before a byte of the
  // body is read; the body then goes straight to a file, never held whole.
  standin.http().Post(R"(/im/upload/([0-9a-f]{32}))", [hub, &standin](const httplib::Request &req,
                                                                      httplib::Response &res,
                                                                      const httplib::ContentReader &reader) {
    StandinStore &store = standin.store();
    unnameduploads::sweep(store);
    const std::optional<ImHub::Ticket> ticket = hub->takeTicket(QString::fromStdString(req.matches[1]));
    if (!ticket) return imRoutesRefuseUnread(res, 403, "no such ticket");
    const qint64 cap = std::min(ticket->bytes, ImHub::kMaxUploadBytes);
    if (imRoutesDeclaredLength(req) > cap) return imRoutesRefuseUnread(res, 413, "larger than announced");
    if (req.is_multipart_form_data()) return imRoutesRefuseUnread(res, 415, "the bytes themselves, please");
    // Its room is judged and held before a byte is written, as the image
    // host's uploads are: the account's own oldest, or those of whoever holds
    // most, give way. It is one of his unnamed uploads until a message names it.
    const std::optional<QStringList> names = unnameduploads::reserve(
        store, ticket->account, {unnameduploads::fileBytes(cap)}, unnameduploads::Place::Attachments);
    if (!names) return imRoutesRefuseUnread(res, 413, "more than a member may hold");
    const auto giveBack = [&] { unnameduploads::releaseAttachments(store, ticket->account, *names); };
    // Counted in the member's window as it comes (held by the pool until a
    // message names it, then charged to him with the message).
    if (const int charged = hub->hubStore().charge({ticket->account, 1, unnameduploads::fileBytes(cap), true, false});
        charged != 1) {
      giveBack();
      return charged == 0 ? imRoutesRefuseUnread(res, 429, MemberLedger::kRefusalCode)
                          : imRoutesRefuseUnread(res, 500, "not stored");
    }
    const QString name = names->first();
    const QString path = QDir(hub->fileDirectory()).filePath(name);
    PrivateFiles::PendingFile file(path);
    bool tooLarge = false;
    const bool read = reader([&](const char *data, size_t len) {
      if (qint64(len) > cap - file.size()) {
        tooLarge = true;
        return false;
      }
      return file.write(data, qint64(len));
    });
    if (tooLarge) {
      giveBack();
      return imRoutesRefuseUnread(res, 413, "larger than announced");
    }
    if (!read) {
      giveBack();
      return imRoutesJson(res, 400, {{"ok", false}, {"error", "body not read"}});
    }
    if (!file.commit()) {
      giveBack();
      return imRoutesJson(res, 500, {{"ok", false}, {"error", "not stored"}});
    }
    // Room made for another upload meanwhile may have taken this one back;
    // its file then goes here, as nobody else removes it.
    if (!unnameduploads::stillReserved(store, ticket->account, {name})) {
      QFile::remove(path);
      return imRoutesJson(res, 507, {{"ok", false}, {"error", "no room"}});
    }
    imRoutesJson(res, 200, {{"ok", true}, {"url", hub->fileUrl(name)}});
  });
  standin.http().Get(R"(/im/files/([0-9a-f]{32}))", [hub](const httplib::Request &req, httplib::Response &res) {
    const QString path = QDir(hub->fileDirectory()).filePath(QString::fromStdString(req.matches[1]));
    if (!storedfiles::serve(req, res, path, "application/octet-stream")) res.status = 404;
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
  standin.http().Post("/standin/im/group/add", [hub](const httplib::Request &req, httplib::Response &res) {
    QString group, user;
    if (!imRoutesGroupArgs(req, res, &group, &user, true)) return;
    if (!hub->inviteMember(group, user))
      return imRoutesJson(res, 404, {{"ok", false}, {"error", "no such group or member, or a member already"}});
    imRoutesJson(res, 200, {{"ok", true}, {"groupId", group}, {"user", user}});
  });

  // A seed member asks another to be a contact, or answers a request sent to
  // him, as his own app would: "user" acts, "to" / "from" is the other member.
  auto contactControl = [](const httplib::Request &req, httplib::Response &res, const char *otherField,
                           const std::function<QString(const QString &, const QString &)> &act) {
    const QString user = imRoutesParam(req, "user");
    const QString other = imRoutesParam(req, otherField);
    if (!ImAccountBook::isValidAccount(user) || !ImAccountBook::isValidAccount(other))
      return imRoutesJson(res, 400, {{"ok", false}, {"error", QStringLiteral("user or %1 missing or malformed").arg(QLatin1String(otherField))}});
    const QString refused = act(user, other);
    if (!refused.isEmpty()) return imRoutesJson(res, refused == QLatin1String("serverError") ? 500 : 409, {{"ok", false}, {"error", refused}});
    imRoutesJson(res, 200, {{"ok", true}, {"user", user}, {QLatin1String(otherField), other}});
  };
  standin.http().Post("/standin/im/contact/request", [hub, contactControl](const httplib::Request &req, httplib::Response &res) {
    const QString message = QString::fromStdString(req.get_param_value("message"));
    contactControl(req, res, "to", [hub, message](const QString &user, const QString &to) {
      return hub->requestContact(user, to, message);
    });
  });
  standin.http().Post("/standin/im/contact/accept", [hub, contactControl](const httplib::Request &req, httplib::Response &res) {
    contactControl(req, res, "from", [hub](const QString &user, const QString &from) {
      return hub->answerContactRequest(user, from, true);
    });
  });
  standin.http().Post("/standin/im/contact/reject", [hub, contactControl](const httplib::Request &req, httplib::Response &res) {
    contactControl(req, res, "from", [hub](const QString &user, const QString &from) {
      return hub->answerContactRequest(user, from, false);
    });
  });
}
