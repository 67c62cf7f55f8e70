/*
 * Registers how pages::SupplyZone is opened: each request makes a new
 * SupplysAndDemandsViewController.
 */
#include "SupplyPages.h"

#include "PageOpener.h"
#include "SupplysAndDemandsViewController.h"

void registerSupplyPages() {
  pages::registerMaker<pages::SupplyZone>(
      [](const pages::SupplyZone &) -> ui::ViewController * { return new SupplysAndDemandsViewController; });
}
