#pragma once
// The state every copy of one ImCallSession shares.
#include <QPointer>
#include <QWidget>
#include <atomic>

struct ImCallLive {
  std::atomic<int> phase{0};
  QPointer<QWidget> remoteView;  // an ImVideoView
};
