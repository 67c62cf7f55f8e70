#pragma once
// The parts of the multimedia module, gathered into its table by
// MultimediaEntry.cpp.
#include "MultimediaModule.h"

namespace multimediaParts {
bool hasCamera();
bool hasMicrophone();
bool hasSpeaker();
std::unique_ptr<AudioInputDevice> makeMicrophone();
std::unique_ptr<AudioOutputDevice> makeSpeaker();
QList<std::shared_ptr<VideoCaptureDevice>> cameras();
std::unique_ptr<MultimediaModule::CameraCapture> openCamera(bool front, bool recording,
                                                            MultimediaModule::CameraCapture::Events events);
void playSound(const QUrl &file, std::function<void()> done);
std::unique_ptr<MultimediaModule::MoviePlayback> openMovie(const QUrl &url, bool withSound,
                                                           MultimediaModule::MoviePlayback::Events events);
QImage firstFrame(const QString &path);
// The GStreamer back end of this Qt crashes on files it cannot read; the
// FFmpeg one reports an error. Takes effect only before the first player.
void preferFfmpegBackEnd();
}  // namespace multimediaParts
