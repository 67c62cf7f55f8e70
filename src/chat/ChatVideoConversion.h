#pragma once
// The chat's conversion of a camera video to MPEG-4 before it is sent.
#include <QUrl>
#include <functional>

class QObject;

class ChatVideoConversion {
 public:
  // convert2Mp4: exports the recorded file as MPEG-4 (index at the front)
  // beside it, under the recording's name with the extension "mp4", or a
  // numbered variant when that name is taken; the recording itself is never
  // written over. The export runs off the main thread; the completion runs
  // on the main thread with the new file's URL, or an empty URL when no
  // file came out. It is dropped when `guard` is gone by then.
  static void convert2Mp4(const QUrl &movURL, QObject *guard, std::function<void(const QUrl &mp4URL)> completion);

 private:
  ChatVideoConversion() = delete;
};
