#include "AddPersonViewController.h"

AddPersonViewController::AddPersonViewController(QObject *parent) : BaseRootViewController(parent) {
  setTitle(QStringLiteral("添加好友"));
}
