/*
 * Registers the maker that turns a ProfileCompletion request into the completion screen, opened at
 * step 1.
 */
#include "AccountPages.h"

#include "AddMessage_1ViewController.h"
#include "PageOpener.h"

void registerAccountPages() {
  pages::registerMaker<pages::ProfileCompletion>([](const pages::ProfileCompletion &a) -> ui::ViewController * {
    return AddMessage_1ViewController::initWithStep(1, a.phone, QStringLiteral(""));
  });
}
