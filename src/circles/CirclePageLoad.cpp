/*
 * Posts a circle page's request and offers a way back after a failure, both through callbacks that
 * can run once the page is gone. Each callback therefore holds the page by QPointer and does
 * nothing after its destruction.
 */
#include "CirclePageLoad.h"

#include <QPointer>

#include "ApiHttpClient.h"
#include "HostConfig.h"
#include "NavigationController.h"
#include "StatusHud.h"
#include "UIAlertControllerShow.h"
#include "ViewController.h"
#include "WebError.h"
#include "WebResponse.h"

namespace CirclePageLoad {

// The response and the error are not passed on, so loaded has to tell a failure from the reply
// alone.
void post(ui::ViewController *page, const QString &path, const QVariantMap &form,
          std::function<void(const QVariant &reply)> loaded) {
  ui::StatusHud::showBusyText(QStringLiteral("数据加载中..."));
  QPointer<ui::ViewController> self(page);
  ApiHttpClient::sharedClient()->POST(HostConfig::apiHost() + path, form,
                                      [self, loaded = std::move(loaded)](const QVariant &reply, const WebResponse &,
                                                                         const WebError &) {
                                        if (self) loaded(reply);
                                      });
}

void failed(ui::ViewController *page) {
  QPointer<ui::ViewController> self(page);
  UIAlertControllerShow::showWithMessage(QStringLiteral("数据获取失败，请返回重试"), page, [self] {
    // A page outside a navigation stack has nothing to pop.
    if (self && self->navigationController()) self->navigationController()->popViewController(true);
  });
}

}  // namespace CirclePageLoad
