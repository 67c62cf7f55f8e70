#include "Routes.h"

void registerAllRoutes(Standin &standin) {
  registerAdminRoutes(standin);
  registerDownloadRoutes(standin);
  registerUploadRoutes(standin);
}
