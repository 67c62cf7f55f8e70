#pragma once
// Makes the audio session refuse to become active, as when another program
// holds the audio hardware, so its callers' failure path can be shown.
// Linked into this test program only: it replaces the app's
// audioSessionHeldElsewhere, which says no.
namespace AudioSessionTestSeam {
void setHeldElsewhere(bool held);
}  // namespace AudioSessionTestSeam
