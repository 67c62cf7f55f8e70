/*
 * A dying listener detaches from its services, looping over a copy.
 */
#include "ImChatListener.h"
#include "ImChatService.h"

ImChatListener::~ImChatListener() {
  const auto services = services_;
  for (ImChatService *s : services) s->detachListener(this);
}
