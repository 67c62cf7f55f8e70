#pragma once
// Clients of an in-process host run on a thread of their own: their calls
// block, while the Qt thread must go on serving the host.
#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <functional>
#include <thread>

// Runs `work` on a thread of its own while the Qt thread serves the host; a
// failure when it does not end within two minutes.
inline void clientsOffThread(const std::function<void()> &work) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    work();
    done = true;
  });
  if (!QTest::qWaitFor([&] { return done.load(); }, 120000)) ADD_FAILURE() << "the clients did not end within two minutes";
  t.join();
}
