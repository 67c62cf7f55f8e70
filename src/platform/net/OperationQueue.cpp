/*
 * Starts requests on the queue's own manager and forgets each one when its done signal arrives,
 * whether it completed or was cancelled.
 */
#include "OperationQueue.h"
#include "WebRequest.h"
#include <QNetworkAccessManager>

OperationQueue::OperationQueue(QObject *parent) : QObject(parent), manager_(new QNetworkAccessManager(this)) {}

// Requests are cancelled here while the manager, which is a child object destroyed later, still
// exists.
OperationQueue::~OperationQueue() { cancelAllOperations(); }

void OperationQueue::addOperation(WebRequest *request) {
  if (!request || request->isFinished()) return;
  live_.append(request);
  // Tracked and connected before start(), because a request whose save file can't be opened emits
  // done inside start().
  connect(request, &WebRequest::done, this, [this, request] {
    live_.removeIf([request](const QPointer<WebRequest> &p) { return !p || p == request; });
  });
  request->start(manager_);
}

QList<WebRequest *> OperationQueue::operations() const {
  QList<WebRequest *> out;
  for (const auto &p : live_) {
    if (p && !p->isFinished()) out.append(p.data());
  }
  return out;
}

void OperationQueue::cancelAllOperations() {
  // Cancelling changes live_ through the done signal; walk a copy.
  const QList<WebRequest *> ops = operations();
  for (WebRequest *r : ops) r->cancel();
  live_.clear();
}
