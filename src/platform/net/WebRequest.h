#pragma once
// One HTTP request on Qt's network access manager.
//
// Parameters: a map goes into the query for GET, DELETE and HEAD, and into a
// form body ("application/x-www-form-urlencoded", see FormEncoding) for POST
// and PUT; with jsonBody() it goes as JSON instead. A map value that is data
// (QByteArray) or a local file address (QUrl) makes the body multipart form
// data. A QByteArray passed as the parameters is sent as the body unchanged.
//
// Reply: a non-empty body of content type application/json is parsed with
// JsonText (a parse failure is the error); any other body arrives as raw
// QByteArray. A transport failure, the time-out and a status above 299 are
// errors. The completion runs once on the main thread; a cancelled request
// never calls it. The request deletes itself after completion or cancel, so
// hold it in a QPointer. From its start until its completion has run (or it
// was cancelled) it counts as under way (UnderWay, Http).
#include "WebError.h"
#include "WebResponse.h"
#include "Dispatch.h"
#include "UnderWay.h"
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;

class WebRequest : public QObject {
  Q_OBJECT
 public:
  enum Method { Get = 0, Post = 1, Put = 2, Delete = 3, Head = 4 };
  using Completion = std::function<void(const QVariant &reply, const WebResponse &response, const WebError &error)>;
  using Progress = std::function<void(qint64 done, qint64 total)>;
  using BodyCompletion = std::function<void(const QByteArray &body, const WebResponse &response, const WebError &error)>;
  static constexpr double kDefaultTimeoutSeconds = 20;

  // A request not yet started. With a save path the body goes to that file
  // (replaced only when the whole body arrived) and the reply is the path.
  static WebRequest *create(const QString &address, int method, const QVariant &parameters, const QString &savePath,
                            Progress progress, Completion completion);
  // A standalone form POST, started at once, that carries no client's
  // headers. The completion gets the body as it came (even with a status
  // error), the response and the error.
  static WebRequest *post(const QString &address, const QVariantMap &parameters, BodyCompletion completion);

  // Settings; read when the request starts.
  bool jsonBody() const { return jsonBody_; }
  void setJsonBody(bool on) { jsonBody_ = on; }
  uint cacheMode() const { return cacheMode_; }
  void setCacheMode(uint mode) { cacheMode_ = mode; }  // 0 protocol default, 1 reload, 2 cache first, 3 cache only
  QString agentString() const { return agentString_; }
  void setAgentString(const QString &agent) { agentString_ = agent; }
  double timeoutSeconds() const { return timeoutSeconds_; }
  void setTimeoutSeconds(double seconds) { timeoutSeconds_ = seconds; }
  double effectiveTimeoutSeconds() const { return timeoutSeconds_ > 0 ? timeoutSeconds_ : kDefaultTimeoutSeconds; }
  // The body arrives as raw bytes whatever its content type.
  bool rawReply() const { return rawReply_; }
  void setRawReply(bool on) { rawReply_ = on; }
  QObject *ownerClient() const { return owner_; }
  void setOwnerClient(QObject *owner) { owner_ = owner; }
  // Sets a header field; a null value removes it. A later call for the same
  // name (any case) replaces the value in place.
  void putHeader(const QString &name, const QString &value);
  QList<WebResponse::Field> headerFields() const { return headers_; }
  void basicAuth(const QString &username, const QString &password);

  QString address() const { return address_; }
  int method() const { return method_; }
  // The address's path without its leading "/".
  QString requestPath() const;

  // Starts on `manager` (the shared one when none). Main thread only.
  void start(QNetworkAccessManager *manager = nullptr);
  // Stops the request; its completion will not run.
  void cancel();
  bool isCancelled() const { return cancelled_; }
  bool isFinished() const { return finished_; }
  bool isExecuting() const { return reply_ != nullptr; }

  static QNetworkAccessManager *sharedManager();

 signals:
  // Emitted once, after the completion ran or the request was cancelled.
  void done();

 private:
  WebRequest() = default;
  void onReplyFinished();
  void onTimeout();
  WebResponse responseOf(QNetworkReply *reply) const;
  void complete(const QVariant &reply, const WebResponse &response, const WebError &error);
  void releaseReply();

  QString address_;
  int method_ = Get;
  QVariant parameters_;
  QString savePath_;
  Progress progress_;
  Completion completion_;
  bool jsonBody_ = false;
  bool rawReply_ = false;
  uint cacheMode_ = 0;
  QString agentString_;
  double timeoutSeconds_ = 0;
  QPointer<QObject> owner_;
  QList<WebResponse::Field> headers_;
  QNetworkReply *reply_ = nullptr;
  QSaveFile *saveFile_ = nullptr;
  Clock::TimerId timer_ = 0;
  UnderWay::Hold underWay_;
  bool started_ = false;
  bool cancelled_ = false;
  bool finished_ = false;
};
