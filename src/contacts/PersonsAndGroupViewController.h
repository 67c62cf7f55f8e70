#pragma once
// Root of the contacts tab. It listens to the messaging service from its
// creation on and keeps the tab's badge of pending friend requests.
#include "BaseRootViewController.h"
#include "ImChatListener.h"

class PersonsAndGroupViewController : public BaseRootViewController, public ImChatListener {
  Q_OBJECT
 public:
  explicit PersonsAndGroupViewController(QObject *parent = nullptr);
  ~PersonsAndGroupViewController() override;

  // Friend requests of type 2 in the member's "%@_newF" store on the
  // contacts tab item; no badge when there are none.
  void caculateNumber();
  // Pending friend requests of the stored member.
  static qint64 pendingRequestCount();
};
