#pragma once
// The host's word that a circle's join requests or members changed: an
// invisible command message from the host's own sender whose extras name the
// circle ("circleID"). The pages that show those lists (我的圈子, the circle
// card) reload on it, so a request, an approval or a refusal shows without
// leaving the page. The same command from anyone else is ignored, and a run
// of notices within kCoalesceSeconds makes one reload.
#include <QString>
#include <functional>
#include <optional>

#include "Clock.h"
#include "ImChatListener.h"

class CircleJoinNotice : public ImChatListener {
 public:
  static inline const QString kAction = QStringLiteral("circle join changed");
  static constexpr double kCoalesceSeconds = 0.5;

  // Listens on the app's messaging client for as long as it lives. The
  // callback gets the circle the notices named, or an empty id when they
  // named several (or came in a sign-in's batch).
  explicit CircleJoinNotice(std::function<void(const QString &circleId)> onNotice);
  ~CircleJoinNotice() override;

  static bool isNotice(const ImMessagePtr &message);

  void onCommandMessageReceived(const ImMessagePtr &message) override;
  void onOfflineCommandMessagesReceived(const ImMessageList &messages) override;
  // A change told on this device (its own dissolving or leaving), taken
  // together with the host's notices of the same moment.
  void note(const QString &circleId);

 private:
  void fire();
  std::function<void(const QString &)> onNotice_;
  std::optional<QString> pending_;  // an empty id stands for "any circle"
  Clock::TimerId timer_ = 0;
};
