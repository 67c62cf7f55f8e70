#include "MYGroupViewController.h"

MYGroupViewController::MYGroupViewController(QObject *parent) : BaseRootViewController(parent) {
  setTitle(QStringLiteral("群聊天室"));
}
