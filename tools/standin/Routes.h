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
