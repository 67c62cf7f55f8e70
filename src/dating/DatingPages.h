#pragma once
// Fills in the page opener's makers of this feature's pages (src/core/pages).
void registerDatingPages();
