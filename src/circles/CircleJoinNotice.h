#pragma once
// The host's word that a circle's join requests or members changed: an
// invisible command message whose extras name the circle ("circleID"). The
// pages that show those lists (我的圈子, the circle card) reload on it, so a
// request, an approval or a refusal shows without leaving the page.
#include <QString>
#include <functional>

#include "ImChatListener.h"

class CircleJoinNotice : public ImChatListener {
 public:
  static inline const QString kAction = QStringLiteral("circle join changed");

  // Listens on the app's messaging client for as long as it lives.
  explicit CircleJoinNotice(std::function<void(const QString &circleId)> onNotice);
  ~CircleJoinNotice() override;

  static bool isNotice(const ImMessagePtr &message);

  void onCommandMessageReceived(const ImMessagePtr &message) override;
  void onOfflineCommandMessagesReceived(const ImMessageList &messages) override;

 private:
  std::function<void(const QString &)> onNotice_;
};
