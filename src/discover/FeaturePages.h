#pragma once
// Every feature's pages into the page opener (src/core/pages). The app calls
// it once at start-up, before the first page opens; test programs call it
// from their main.
void registerFeaturePages();
