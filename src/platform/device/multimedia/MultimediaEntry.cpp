// The multimedia module: Qt Multimedia behind MultimediaModule.h. Built as a
// module and loaded with the first camera, sound, film or device question
// (MultimediaLoader.cpp).
#include "MultimediaParts.h"

namespace {
const MultimediaModule::Functions kMultimediaFunctions{
    &multimediaParts::hasCamera,     &multimediaParts::hasMicrophone, &multimediaParts::hasSpeaker,
    &multimediaParts::makeMicrophone, &multimediaParts::makeSpeaker,  &multimediaParts::cameras,
    &multimediaParts::openCamera,    &multimediaParts::playSound,     &multimediaParts::openMovie,
    &multimediaParts::firstFrame};
}  // namespace

extern "C" Q_DECL_EXPORT const MultimediaModule::Functions *creditcircle_multimedia_functions() {
  return &kMultimediaFunctions;
}
