#include "JudgeMessage.h"


JudgeMessage::JudgeMessage(QObject *parent) : BaseRootViewController(parent) { setHidesBottomBarWhenPushed(true); }

void JudgeMessage::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("审核信息"));
  view()->setStyleSheet(QStringLiteral("background:white;"));
}

JudgeMessage *JudgeMessage::initWithData(const QVariantList &data) {
  auto *page = new JudgeMessage;
  page->data_ = data;
  return page;
}
