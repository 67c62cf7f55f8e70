#pragma once
// One registration function a feature file; registerAllRoutes calls each.
class Standin;

void registerAllRoutes(Standin &standin);
void registerAdminRoutes(Standin &standin);
void registerDownloadRoutes(Standin &standin);
void registerUploadRoutes(Standin &standin);
void registerPointRoutes(Standin &standin);
void registerProfileRoutes(Standin &standin);
void registerRecoveryRoutes(Standin &standin);
void registerFaceSearchRoutes(Standin &standin);
void registerRegistrationRoutes(Standin &standin);
void registerHelperPages(Standin &standin);
void registerCreditQueryPage(Standin &standin);
void registerReportRoutes(Standin &standin);
void registerImStateRoutes(Standin &standin);
void registerImListRoutes(Standin &standin);
// Last: answers every path no route above serves, and records it.
void registerUnservedPaths(Standin &standin);
