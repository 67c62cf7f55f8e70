/*
 * Keeps one long-lived client per identifier and turns each call into a WebRequest on that
 * client's queue. The verb methods meet in the longer queueRequest, which refreshes the token
 * field, joins address and parameters and wraps the completion; the shorter one then copies the
 * client's settings and header fields onto the request. These are shared by all users of a client,
 * so a value must be set before the call it is meant for, and it stays for later ones.
 */
#include "ApiHttpClient.h"
#include "OperationQueue.h"
#include "Preferences.h"
#include "SessionReplyWatch.h"
#include "Value.h"
#include <mutex>

QHash<QString, ApiHttpClient *> &ApiHttpClient::sharedClients() {
  static std::once_flag once;
  static QHash<QString, ApiHttpClient *> *registry = nullptr;
  std::call_once(once, [] { registry = new QHash<QString, ApiHttpClient *>(); });
  return *registry;
}

ApiHttpClient *ApiHttpClient::sharedClientWithIdentifier(const QString &identifier) {
  auto &registry = sharedClients();
  auto it = registry.find(identifier);
  // The same identifier gives the same object. Callers must not delete it, as the table would go
  // on handing out the old pointer.
  if (it != registry.end()) return it.value();
  // Lives until the process ends, like the headers put on it.
  auto *client = new ApiHttpClient();
  registry.insert(identifier, client);
  return client;
}

ApiHttpClient *ApiHttpClient::sharedClient() { return sharedClientWithIdentifier(QStringLiteral("master")); }

ApiHttpClient::ApiHttpClient() : queue_(new OperationQueue(this)) {}

ApiHttpClient::~ApiHttpClient() = default;

WebRequest *ApiHttpClient::POST(const QString &address, const QVariant &parameters, Completion completion) {
  return POST(address, parameters, nullptr, std::move(completion));
}

WebRequest *ApiHttpClient::POST(const QString &address, const QVariant &parameters, Progress progress,
                                Completion completion) {
  return queueRequest(address, WebRequest::Post, parameters, QString(), std::move(progress), std::move(completion));
}

WebRequest *ApiHttpClient::GET(const QString &address, const QVariant &parameters, Completion completion) {
  return queueRequest(address, WebRequest::Get, parameters, QString(), nullptr, std::move(completion));
}

WebRequest *ApiHttpClient::GET(const QString &address, const QVariant &parameters, const QString &savePath,
                               Progress progress, Completion completion) {
  return queueRequest(address, WebRequest::Get, parameters, savePath, std::move(progress), std::move(completion));
}

WebRequest *ApiHttpClient::PUT(const QString &address, const QVariant &parameters, Completion completion) {
  return queueRequest(address, WebRequest::Put, parameters, QString(), nullptr, std::move(completion));
}

WebRequest *ApiHttpClient::DELETE(const QString &address, const QVariant &parameters, Completion completion) {
  return queueRequest(address, WebRequest::Delete, parameters, QString(), nullptr, std::move(completion));
}

WebRequest *ApiHttpClient::HEAD(const QString &address, const QVariant &parameters, Completion completion) {
  return queueRequest(address, WebRequest::Head, parameters, QString(), nullptr, std::move(completion));
}

WebRequest *ApiHttpClient::queueRequest(const QString &address, int method, const QVariant &parameters,
                                        const QString &savePath, Progress progress, Completion completion) {
  // The session the app holds now: a sign-in since the header was last set
  // replaced the one it named, which ends at the new one's first use.
  const QVariant token = Preferences::standard().objectForKey(QStringLiteral("token"));
  // Must come before the request is built: both the token captured below and the header copy read
  // the field set here. A request passed straight to the shorter queueRequest goes out with the
  // field as it was last set.
  setValue(token.isValid() ? Value::str(token) : QStringLiteral(" "), QStringLiteral("token"));
  const QString fullAddress = basePath_ + address;
  QVariant params;
  const bool bodyMethod = method == WebRequest::Post || method == WebRequest::Put;
  // With JSON sending on, a POST or PUT may carry a value that is no dictionary, such as a list;
  // it goes as it is, without the base parameters.
  if (bodyMethod && sendParametersAsJSON_ && parameters.isValid() && !Value::isMap(parameters)) {
    params = parameters;
  } else {
    // Anything but a dictionary counts as no parameters here.
    QVariantMap merged = Value::isMap(parameters) ? parameters.toMap() : QVariantMap();
    // insert replaces an equal key, so the client's value wins: base {a:1} with the caller's {a:2,
    // b:3} gives {a:1, b:3}.
    for (auto it = baseParameters_.begin(); it != baseParameters_.end(); ++it) merged.insert(it.key(), it.value());
    params = merged;
  }
  // The answer is looked at for the session's end after the caller had it.
  Completion watched = [fullAddress, sentToken = valueForHTTPHeaderField(QStringLiteral("token")),
                        completion = std::move(completion)](const QVariant &reply, const WebResponse &response,
                                                             const WebError &error) {
    if (completion) completion(reply, response, error);
    // The token handed over is the one captured when this request was queued. A sign-in since
    // then, even one made by the completion just above, does not change it.
    if (!error) SessionReplyWatch::noteReply(fullAddress, sentToken, reply);
  };
  WebRequest *request = WebRequest::create(fullAddress, method, params, savePath, std::move(progress), std::move(watched));
  return queueRequest(request);
}

WebRequest *ApiHttpClient::queueRequest(WebRequest *request) {
  if (!request) return nullptr;
  request->setJsonBody(sendParametersAsJSON_);
  request->setCacheMode(cachePolicy_);
  request->setAgentString(userAgent_);
  request->setTimeoutSeconds(timeoutInterval_);
  request->setOwnerClient(this);
  // Copied at this moment, so a later setValue reaches later requests only.
  for (const HeaderField &h : headers_) request->putHeader(h.first, h.second);
  // Only null counts as unset here; an empty but non-null password still takes part.
  if (!username_.isNull() && !password_.isNull()) request->basicAuth(username_, password_);
  queue_->addOperation(request);
  return request;
}

void ApiHttpClient::setValue(const QVariant &value, const QString &headerField) {
  QString text = Value::str(value);
  if (text.isNull()) text = QStringLiteral("");  // an empty field still goes out
  for (qsizetype i = 0; i < headers_.size(); ++i) {
    if (headers_[i].first == headerField) {
      // A replaced field keeps its place in the order. Names are compared exactly, so "Token" and
      // "token" would be two entries.
      if (!value.isValid()) headers_.removeAt(i);
      else headers_[i].second = text;
      return;
    }
  }
  if (value.isValid()) headers_.append({headerField, text});
}

QString ApiHttpClient::valueForHTTPHeaderField(const QString &field) const {
  for (const HeaderField &h : headers_) {
    // Null is reserved for an absent field, so a present one without text comes back empty but not
    // null.
    if (h.first == field) return h.second.isNull() ? QStringLiteral("") : h.second;
  }
  return QString();
}

void ApiHttpClient::cancelRequestsWithPath(const QString &path) {
  for (WebRequest *r : queue_->operations()) {
    if (r->requestPath() == path) r->cancel();
  }
}

void ApiHttpClient::cancelAllRequests() { queue_->cancelAllOperations(); }

void ApiHttpClient::setBasicAuthWithUsername(const QString &username, const QString &password) {
  username_ = username;
  password_ = password;
}
