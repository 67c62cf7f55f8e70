/*
 * Passes the launch options of an app start to the shared BackendService.
 */
#include "BackendAnalytics.h"
#include "BackendService.h"

void BackendAnalytics::trackAppOpened(const QVariantMap &launchOptions) {
  BackendService::shared().recordAppOpened(launchOptions);
}
