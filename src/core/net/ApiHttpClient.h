#pragma once
// The shared HTTP client of the app. Header fields and settings put on it stay
// for every request queued later, to any host, for the life of the process.
// Requests run as WebRequests on the client's own queue; completions come on
// the main thread, and a cancelled request calls none.
#include "WebRequest.h"
#include <QHash>
#include <QObject>
#include <QVariant>

class OperationQueue;

class ApiHttpClient : public QObject {
  Q_OBJECT
 public:
  using Completion = WebRequest::Completion;
  using Progress = WebRequest::Progress;
  using HeaderField = QPair<QString, QString>;

  static ApiHttpClient *sharedClient();  // the client "master"
  static ApiHttpClient *sharedClientWithIdentifier(const QString &identifier);
  static QHash<QString, ApiHttpClient *> &sharedClients();

  ApiHttpClient();
  ~ApiHttpClient() override;

  // Each sets "token" from the stored token (a single blank when none), then
  // queues its request.
  WebRequest *POST(const QString &address, const QVariant &parameters, Completion completion);
  WebRequest *POST(const QString &address, const QVariant &parameters, Progress progress, Completion completion);
  WebRequest *GET(const QString &address, const QVariant &parameters, Completion completion);
  WebRequest *GET(const QString &address, const QVariant &parameters, const QString &savePath, Progress progress,
                  Completion completion);
  WebRequest *PUT(const QString &address, const QVariant &parameters, Completion completion);
  WebRequest *DELETE(const QString &address, const QVariant &parameters, Completion completion);
  WebRequest *HEAD(const QString &address, const QVariant &parameters, Completion completion);

  // Builds a request from the client's base path and base parameters.
  WebRequest *queueRequest(const QString &address, int method, const QVariant &parameters, const QString &savePath,
                           Progress progress, Completion completion);
  // Copies the client's settings and header fields onto the request and runs it.
  WebRequest *queueRequest(WebRequest *request);

  // A missing (invalid) value removes the field. Values are texts; other
  // values go out as their "%@" text.
  void setValue(const QVariant &value, const QString &headerField);
  // Header fields in the order they were first set.
  QList<HeaderField> HTTPHeaderFields() const { return headers_; }
  QString valueForHTTPHeaderField(const QString &field) const;  // null when absent

  void setTimeoutInterval(uint seconds) { timeoutInterval_ = seconds; }
  uint timeoutInterval() const { return timeoutInterval_; }
  void cancelRequestsWithPath(const QString &path);
  void cancelAllRequests();
  OperationQueue *operationQueue() const { return queue_; }

  QVariantMap baseParameters() const { return baseParameters_; }
  void setBaseParameters(const QVariantMap &p) { baseParameters_ = p; }
  QString basePath() const { return basePath_; }
  void setBasePath(const QString &p) { basePath_ = p; }
  QString userAgent() const { return userAgent_; }
  void setUserAgent(const QString &a) { userAgent_ = a; }
  uint cachePolicy() const { return cachePolicy_; }
  void setCachePolicy(uint p) { cachePolicy_ = p; }
  bool sendParametersAsJSON() const { return sendParametersAsJSON_; }
  void setSendParametersAsJSON(bool on) { sendParametersAsJSON_ = on; }
  void setBasicAuthWithUsername(const QString &username, const QString &password);
  QString username() const { return username_; }
  QString password() const { return password_; }

 private:
  OperationQueue *queue_;
  QList<HeaderField> headers_;
  uint timeoutInterval_ = 0;
  QVariantMap baseParameters_;
  QString basePath_;
  QString userAgent_;
  uint cachePolicy_ = 0;
  bool sendParametersAsJSON_ = false;
  QString username_;
  QString password_;
};
