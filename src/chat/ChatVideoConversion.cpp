/*
 * Has a recorded local video exported as MPEG-4 and reports the outcome as a URL, which is empty
 * when there is no file.
 */
#include "ChatVideoConversion.h"

#include <QPointer>

#include "Dispatch.h"
#include "VideoExportSession.h"

void ChatVideoConversion::convert2Mp4(const QUrl &movURL, QObject *guard,
                                      std::function<void(const QUrl &mp4URL)> completion) {
  if (!movURL.isLocalFile()) {
    // Nothing to export: answered like a failed export, on the next turn.
    QPointer<QObject> watched(guard);
    // Noted now, because a guard that died and a guard never given both leave the watched pointer
    // null, and only the first drops the completion.
    const bool guarded = guard != nullptr;
    Dispatch::mainAsync([watched, guarded, completion]() {
      if ((!guarded || watched) && completion) completion(QUrl());
    });
    return;
  }
  VideoExportSession::exportAsynchronously(movURL.toLocalFile(), guard,
                                           [completion](const QString &output) {
                                             if (completion)
                                               completion(output.isEmpty() ? QUrl() : QUrl::fromLocalFile(output));
                                           });
}
