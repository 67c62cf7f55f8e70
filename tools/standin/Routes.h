#pragma once
// One registration function a feature file; registerAllRoutes calls each.
class Standin;

void registerAllRoutes(Standin &standin);
void registerAdminRoutes(Standin &standin);
void registerDownloadRoutes(Standin &standin);
void registerUploadRoutes(Standin &standin);
