// Burn-after-reading and clearing a chat on both sides.
#include "ChatViewController.h"

void ChatViewController::chatYHJFCellPressed(const ImMessagePtr &) {}
