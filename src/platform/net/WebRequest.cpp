/*
 * Carries one HTTP exchange from settings to a single outcome. start() turns the parameters into a
 * query or body, sends the request and arms the time-out; after that onReplyFinished(),
 * onTimeout() or cancel() ends it, whichever comes first. The first two go through complete(),
 * which hands over the result, while cancel() does the same clean-up without calling the
 * completion. finished_ guards all of these, so later events find nothing to do, and reply_ is set
 * just while a network reply is attached.
 */
#include "WebRequest.h"
#include "FormEncoding.h"
#include "JsonText.h"
#include "Value.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>

namespace {

// Remote QUrl values don't count: they are no reason to leave the plain form encoding.
bool isMultipartValue(const QVariant &v) {
  if (v.metaType().id() == QMetaType::QByteArray) return true;
  return v.metaType().id() == QMetaType::QUrl && v.toUrl().isLocalFile();
}

bool needsMultipart(const QVariantMap &params) {
  for (const QVariant &v : params) {
    if (isMultipartValue(v)) return true;
  }
  return false;
}

// Builds one part per map entry. Names and file names are percent-escaped, so a quote (%22) or
// line break in them can't end the quoted header field early.
QHttpMultiPart *multipartBody(const QVariantMap &params, QObject *parent) {
  auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType, parent);
  for (auto it = params.begin(); it != params.end(); ++it) {
    QHttpPart part;
    QByteArray disposition = "form-data; name=\"" + FormEncoding::escape(it.key()) + "\"";
    const QVariant &v = it.value();
    if (v.metaType().id() == QMetaType::QUrl) {
      // The part reads from the file while the upload runs, so the file must live as long as the
      // multipart object that owns it.
      auto *file = new QFile(v.toUrl().toLocalFile(), multi);
      if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        continue;
      }
      disposition += "; filename=\"" + FormEncoding::escape(QFileInfo(*file).fileName()) + "\"";
      part.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
      part.setBodyDevice(file);
    } else if (v.metaType().id() == QMetaType::QByteArray) {
      disposition += "; filename=\"" + FormEncoding::escape(it.key()) + "\"";
      part.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
      part.setBody(v.toByteArray());
    } else {
      part.setBody(Value::str(v).toUtf8());
    }
    part.setRawHeader("Content-Disposition", disposition);
    multi->append(part);
  }
  return multi;
}

QNetworkRequest::CacheLoadControl cacheControl(uint mode) {
  switch (mode) {
    case 1: return QNetworkRequest::AlwaysNetwork;
    case 2: return QNetworkRequest::PreferCache;
    case 3: return QNetworkRequest::AlwaysCache;
    default: return QNetworkRequest::PreferNetwork;
  }
}

// Qt folds HTTP statuses into its own error codes; those are judged by the
// status instead. Everything else means the exchange itself failed.
bool isHttpLevelError(QNetworkReply::NetworkError e) {
  // For example, Qt reports a 404 as error 203 and a 500 as error 401.
  const int code = int(e);
  return (code >= 201 && code <= 299) || (code >= 401 && code <= 499);
}

// Qt now and then ends a reply whose connection closed before the length its
// header announced as if it were whole (about 1 in 100 when the close comes
// right after the headers): a reply cut short is a failed request.
bool cutShort(QNetworkReply *reply, int method, int status, qint64 received) {
  // These replies have no body, even when a Content-Length is announced.
  if (method == WebRequest::Head || status == 204 || status == 304) return false;
  // A decoded body has another length than the one announced.
  const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
  if (!encoding.isEmpty() && encoding != "identity") return false;
  bool ok = false;
  const qint64 announced = reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
  // With 1000 bytes announced, 600 received means cut short. A missing or unreadable
  // Content-Length leaves ok false, and nothing can be judged.
  return ok && received < announced;
}

QByteArray headerBytes(const QString &v) {
  QByteArray b = v.toUtf8();
  return b.isNull() ? QByteArray("") : b;  // an empty field still goes out
}

}  // namespace

WebRequest *WebRequest::create(const QString &address, int method, const QVariant &parameters,
                               const QString &savePath, Progress progress, Completion completion) {
  auto *r = new WebRequest();
  r->address_ = address;
  r->method_ = method;
  r->parameters_ = parameters;
  r->savePath_ = savePath;
  r->progress_ = std::move(progress);
  r->completion_ = std::move(completion);
  return r;
}

WebRequest *WebRequest::post(const QString &address, const QVariantMap &parameters, BodyCompletion completion) {
  // A time-out or transport failure before any data still reaches the completion, with an empty
  // body. Headers put on the returned request come too late, since it has already been started.
  auto *r = create(address, Post, parameters, QString(), nullptr,
                   [completion](const QVariant &reply, const WebResponse &response, const WebError &error) {
                     if (completion) completion(reply.toByteArray(), response, error);
                   });
  r->rawReply_ = true;
  r->start();
  return r;
}

void WebRequest::putHeader(const QString &name, const QString &value) {
  const QByteArray key = name.toLatin1();
  for (qsizetype i = 0; i < headers_.size(); ++i) {
    // Keeps at most one entry per name; a replaced field retains the spelling and position of its
    // first call.
    if (headers_[i].first.compare(key, Qt::CaseInsensitive) == 0) {
      if (value.isNull()) headers_.removeAt(i);
      else headers_[i].second = headerBytes(value);
      return;
    }
  }
  if (!value.isNull()) headers_.append({key, headerBytes(value)});
}

// User "a" with password "b" gives "Basic YTpi", the Base64 of "a:b". It replaces an Authorization
// field set earlier.
void WebRequest::basicAuth(const QString &username, const QString &password) {
  putHeader(QStringLiteral("Authorization"),
            QStringLiteral("Basic ") + QString::fromLatin1((username + u':' + password).toUtf8().toBase64()));
}

QString WebRequest::requestPath() const {
  // QUrl leaves the query out of the path: "/v1/items?x=1" gives "v1/items".
  QString path = QUrl(address_).path();
  if (path.startsWith(u'/')) path.remove(0, 1);
  return path;
}

QNetworkAccessManager *WebRequest::sharedManager() {
  // The manager belongs to the application object and goes with it; the QPointer then turns null
  // instead of dangling.
  static QPointer<QNetworkAccessManager> manager;
  if (!manager) manager = new QNetworkAccessManager(QCoreApplication::instance());
  return manager;
}

void WebRequest::start(QNetworkAccessManager *manager) {
  // A request runs once: a second start(), or one after cancel(), does nothing.
  if (started_ || finished_) return;
  started_ = true;
  underWay_ = UnderWay::Hold(UnderWay::Kind::Http);
  if (!manager) manager = sharedManager();

  const bool queryMethod = method_ == Get || method_ == Delete || method_ == Head;
  // Parameters that aren't a map, such as raw bytes, give an empty map here and so add no query.
  const QVariantMap params = parameters_.toMap();
  QNetworkRequest request(QUrl(queryMethod ? FormEncoding::appendQuery(address_, params) : address_));
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, cacheControl(cacheMode_));
  // Requests carry the identity headers and the coded password: a redirect
  // may not take them to another host, port or scheme.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  if (!agentString_.isEmpty()) request.setHeader(QNetworkRequest::UserAgentHeader, agentString_);

  QByteArray body;
  QHttpMultiPart *multipart = nullptr;
  if (!queryMethod && method_ != Head) {
    // Raw bytes win over jsonBody_, and no Content-Type is set for them: the caller names it with
    // putHeader().
    if (parameters_.metaType().id() == QMetaType::QByteArray) {
      body = parameters_.toByteArray();
    } else if (jsonBody_) {
      // Absent parameters are sent as {} rather than null.
      body = JsonText::toJson(parameters_.isValid() ? parameters_ : QVariant(QVariantMap()));
      request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    } else if (needsMultipart(params)) {
      // Owned by the request, because the reply reads from it during the upload. complete() and
      // cancel() schedule the reply's deletion before the request's own.
      multipart = multipartBody(params, this);
      request.setHeader(QNetworkRequest::ContentTypeHeader,
                        "multipart/form-data; boundary=" + multipart->boundary());
    } else {
      body = FormEncoding::encode(params);
      request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    }
  }
  // Applied after the computed headers, so a Content-Type or User-Agent given through putHeader()
  // replaces the one set above.
  for (const auto &h : headers_) request.setRawHeader(h.first, h.second);

  if (!savePath_.isEmpty()) {
    saveFile_ = new QSaveFile(savePath_, this);
    if (!saveFile_->open(QIODevice::WriteOnly)) {
      // Nothing has been sent yet. The completion and done() run inside start() here, so callers
      // must have connected their handlers before; the object itself lives on until the event loop
      // deletes it.
      complete(QVariant(), WebResponse(), WebError(WebError::Transport, QStringLiteral("无法保存文件")));
      return;
    }
  }

  switch (method_) {
    case Get: reply_ = manager->get(request); break;
    case Head: reply_ = manager->head(request); break;
    case Delete: reply_ = manager->deleteResource(request); break;
    case Put: reply_ = multipart ? manager->put(request, multipart) : manager->put(request, body); break;
    default: reply_ = multipart ? manager->post(request, multipart) : manager->post(request, body); break;
  }
  connect(reply_, &QNetworkReply::finished, this, &WebRequest::onReplyFinished);
  if (saveFile_) {
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
      // Writes chunks as they arrive, so a large download isn't held in memory; onReplyFinished()
      // picks up what is left.
      if (reply_ && saveFile_) saveFile_->write(reply_->readAll());
    });
  }
  if (progress_) {
    if (method_ == Post || method_ == Put) connect(reply_, &QNetworkReply::uploadProgress, this, [this](qint64 d, qint64 t) { progress_(d, t); });
    else connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 d, qint64 t) { progress_(d, t); });
  }
  // Nothing re-arms this timer, so it limits the whole exchange, not the pause between chunks:
  // with the default, a download still running after 20 seconds fails.
  timer_ = Dispatch::after(effectiveTimeoutSeconds(), this, [this] { onTimeout(); });
}

WebResponse WebRequest::responseOf(QNetworkReply *reply) const {
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  return WebResponse(reply->url(), status, status > 0 ? reply->rawHeaderPairs() : QList<WebResponse::Field>());
}

void WebRequest::onReplyFinished() {
  if (finished_ || !reply_) return;
  const WebResponse response = responseOf(reply_);
  const QNetworkReply::NetworkError netError = reply_->error();
  // With a save file this is just the tail that the readyRead handler hasn't taken yet.
  QByteArray bodyBytes = reply_->readAll();

  WebError error;
  // The order decides which error is reported. A 404 carries a Qt error too, but passes this test
  // as an HTTP-level one and becomes a Status error below. The last test adds the bytes already in
  // the save file to the tail: 600 + 300 against 1000 announced is a cut-short transfer.
  if (netError != QNetworkReply::NoError && !(response.isValid() && isHttpLevelError(netError))) {
    error = WebError(WebError::Transport, QStringLiteral("网络连接失败"), response.statusCode());
  } else if (response.statusCode() > 299) {
    error = WebError(WebError::Status, QStringLiteral("服务器错误(%1)").arg(response.statusCode()), response.statusCode());
  } else if (cutShort(reply_, method_, response.statusCode(), (saveFile_ ? saveFile_->size() : 0) + bodyBytes.size())) {
    error = WebError(WebError::Transport, QStringLiteral("网络连接失败"), response.statusCode());
  }

  QVariant reply;
  if (saveFile_) {
    if (!error) saveFile_->write(bodyBytes);
    // commit() is the step that replaces the target file. On an error it is never reached, so an
    // existing file at savePath_ keeps its content.
    if (!error && saveFile_->commit()) reply = savePath_;
    else {
      saveFile_->cancelWriting();
      if (!error) error = WebError(WebError::Transport, QStringLiteral("无法保存文件"));
    }
  } else if (!rawReply_ && response.mimeType() == u"application/json" && !bodyBytes.isEmpty()) {
    QString parseError;
    // The body of a status error is parsed as well, so the completion can read the server's
    // answer; a parse failure then doesn't displace the status error.
    reply = JsonText::parseText(bodyBytes, &parseError);
    if (!reply.isValid() && !error) error = WebError(WebError::Parse, QStringLiteral("服务器返回的数据格式错误"), response.statusCode());
  } else {
    reply = bodyBytes;
  }
  complete(reply, response, error);
}

void WebRequest::onTimeout() {
  timer_ = 0;
  if (finished_ || !reply_) return;
  // Read before releaseReply(), which clears reply_.
  const WebResponse response = responseOf(reply_);
  releaseReply();
  complete(QVariant(), response, WebError(WebError::Timeout, QStringLiteral("请求超时")));
}

// reply_ is cleared and the signals are disconnected before abort(), because abort() emits
// finished at once and would otherwise re-enter onReplyFinished(). deleteLater() is needed since
// this can run inside one of the reply's own signals.
void WebRequest::releaseReply() {
  if (!reply_) return;
  QNetworkReply *r = reply_;
  reply_ = nullptr;
  r->disconnect(this);
  if (r->isRunning()) r->abort();
  r->deleteLater();
}

// Common end of success, failure and time-out. finished_ is set before the completion runs, so a
// cancel() called from inside it returns at once and done() is emitted just once.
void WebRequest::complete(const QVariant &reply, const WebResponse &response, const WebError &error) {
  if (finished_) return;
  finished_ = true;
  Dispatch::cancel(timer_);
  timer_ = 0;
  releaseReply();
  if (saveFile_ && error) saveFile_->cancelWriting();
  // Move out first: the completion may drop the last reference to its owner.
  Completion completion = std::move(completion_);
  progress_ = nullptr;
  if (completion) completion(reply, response, error);
  emit done();
  // Ends after the completion: what it started is under way already.
  underWay_.reset();
  deleteLater();
}

// Mirrors complete(), but drops the completion together with whatever it captured. done() is still
// emitted, which is how an OperationQueue learns to forget the request.
void WebRequest::cancel() {
  if (finished_) return;
  cancelled_ = true;
  finished_ = true;
  Dispatch::cancel(timer_);
  timer_ = 0;
  releaseReply();
  if (saveFile_) saveFile_->cancelWriting();
  completion_ = nullptr;
  progress_ = nullptr;
  emit done();
  underWay_.reset();
  deleteLater();
}
