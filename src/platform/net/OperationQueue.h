#pragma once
// Runs WebRequests on its own network access manager and keeps the live ones
// (started, not yet done) so they can be listed and cancelled. Width: the
// manager's own limit of parallel connections per host. Main thread only.
#include <QList>
#include <QObject>
#include <QPointer>

class QNetworkAccessManager;
class WebRequest;

class OperationQueue : public QObject {
  Q_OBJECT
 public:
  explicit OperationQueue(QObject *parent = nullptr);
  ~OperationQueue() override;

  // Starts the request; the queue tracks it until it is done.
  void addOperation(WebRequest *request);
  // Live requests, in the order they were added.
  QList<WebRequest *> operations() const;
  int operationCount() const { return int(operations().size()); }
  void cancelAllOperations();

 private:
  QNetworkAccessManager *manager_;
  QList<QPointer<WebRequest>> live_;
};
