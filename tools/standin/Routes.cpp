#include "Routes.h"

void registerAccountRoutes(Standin &standin);
void registerDatingRoutes(Standin &standin);

void registerAllRoutes(Standin &standin) {
  registerAdminRoutes(standin);
  registerAccountRoutes(standin);
  registerDatingRoutes(standin);
  registerDownloadRoutes(standin);
  registerUploadRoutes(standin);
}
