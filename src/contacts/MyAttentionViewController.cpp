#include "MyAttentionViewController.h"

MyAttentionViewController::MyAttentionViewController(QObject *parent) : BaseRootViewController(parent) {
  setTitle(QStringLiteral("关注者"));
}
