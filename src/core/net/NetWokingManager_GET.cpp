/*
 * Sends a bare GET and passes the outcome to NetWorkingManager::handleReply with its default rule
 * for bodies that are not JSON.
 */
#include "NetWokingManager_GET.h"
#include "WebRequest.h"

void NetWokingManager_GET::getWithURLString(const QString &address, NetWorkingManager::SuccessBlock success,
                                            NetWorkingManager::FailedBlock failed) {
  WebRequest *request = WebRequest::create(
      address, WebRequest::Get, QVariant(), QString(), nullptr,
      [success, failed](const QVariant &reply, const WebResponse &response, const WebError &error) {
        NetWorkingManager::handleReply(reply.toByteArray(), response, error, success, failed);
      });
  // handleReply parses the body itself, so it needs the bytes as received.
  request->setRawReply(true);
  request->setTimeoutSeconds(NetWorkingManager::kTimeoutSeconds);
  request->start();
}
