#pragma once
// Whether another program holds the audio hardware, so that the session
// cannot become active. No other program takes it from the app on a desktop,
// so the app's is a weak definition that says no (AudioSession.cpp); a
// program that has to reach its callers' failure path links a definition of
// its own.
bool audioSessionHeldElsewhere();
