/*
 * Wires the whole host together by handing one Standin to each group's registering function in
 * turn. The recovery, registration and report groups only store handlers on its HTTP server at
 * this point; their work starts when a request arrives. Those handlers hold the Standin by
 * reference, so it must outlive the serving.
 */
#include "Routes.h"

// Declared by hand, so a definition whose parameters differ still compiles and fails only at link
// time.
void registerAccountRoutes(Standin &standin);
void registerDatingRoutes(Standin &standin);
void registerImRoutes(Standin &standin);
void registerMemberGroupLookupRoutes(Standin &standin);
void registerCircleTitlesRoutes(Standin &standin);
void registerCircleRoutes(Standin &standin);
void registerCircleManageRoutes(Standin &standin);
void registerStatusPostRoutes(Standin &standin);
void registerStatusPublishRoutes(Standin &standin);
void registerFollowRoutes(Standin &standin);
void registerFindPeopleRoutes(Standin &standin);
void registerGroupRoutes(Standin &standin);
void registerMemberCreditRoutes(Standin &standin);
void registerCircleJoinRoutes(Standin &standin);
void registerCirclePublishRoutes(Standin &standin);
void registerMeRoutes(Standin &standin);
void registerPictureValidators(Standin &standin);

// Nothing is returned or checked here: a group left out still builds, and its paths simply get no
// handler.
void registerAllRoutes(Standin &standin) {
  registerAdminRoutes(standin);
  registerAccountRoutes(standin);
  registerDatingRoutes(standin);
  registerDownloadRoutes(standin);
  registerUploadRoutes(standin);
  registerPointRoutes(standin);
  registerProfileRoutes(standin);
  // The SMS code book is fetched per request, so recovery needs nothing set up by earlier calls.
  registerRecoveryRoutes(standin);
  registerFaceSearchRoutes(standin);
  registerRegistrationRoutes(standin);
  registerHelperPages(standin);
  registerMemberGroupLookupRoutes(standin);
  registerImRoutes(standin);
  registerCreditQueryPage(standin);
  // Adds two paths, "API/ReportInfo" with and without an extra leading "/".
  registerReportRoutes(standin);
  registerImStateRoutes(standin);
  registerImListRoutes(standin);
  registerSupplyRoutes(standin);
  registerSupplyActionRoutes(standin);
  registerSupplyPublishRoutes(standin);
  registerSupplyMemberRoutes(standin);
  registerCircleTitlesRoutes(standin);
  registerLetterRoutes(standin);
  registerPenPalRoutes(standin);
  registerCircleRoutes(standin);
  registerCircleManageRoutes(standin);
  registerStatusPostRoutes(standin);
  registerStatusPublishRoutes(standin);
  registerFollowRoutes(standin);
  registerFindPeopleRoutes(standin);
  registerGroupRoutes(standin);
  registerMemberCreditRoutes(standin);
  registerCircleJoinRoutes(standin);
  registerCirclePublishRoutes(standin);
  registerMeRoutes(standin);
  registerUnservedPaths(standin);
  registerPictureValidators(standin);
}
