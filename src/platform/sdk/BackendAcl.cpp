/*
 * Keeps the default access list in the shared BackendService, with the current-user flag set on a
 * copy.
 */
#include "BackendAcl.h"
#include "BackendService.h"

void BackendAcl::setDefaultAcl(const BackendAcl &acl, bool withAccessForCurrentUser) {
  BackendAcl copy = acl;
  copy.setCurrentUserAccess(withAccessForCurrentUser);
  BackendService::shared().setDefaultAcl(copy);
}

BackendAcl BackendAcl::defaultAcl() { return BackendService::shared().defaultAcl(); }
