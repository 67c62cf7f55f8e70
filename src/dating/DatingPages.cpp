/*
 * Registers a maker that returns a new DatingZoneListViewController for each pages::DatingZone
 * request.
 */
#include "DatingPages.h"

#include "DatingZoneListViewController.h"
#include "PageOpener.h"

void registerDatingPages() {
  pages::registerMaker<pages::DatingZone>(
      [](const pages::DatingZone &) -> ui::ViewController * { return new DatingZoneListViewController; });
}
