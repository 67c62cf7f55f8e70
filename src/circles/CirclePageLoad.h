#pragma once
// How a circle page loads the record it shows: "数据加载中..." while it comes,
// and "数据获取失败，请返回重试" (then back) when it does not.
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>

namespace ui {
class ViewController;
}

namespace CirclePageLoad {

// POSTs form to path after the API host with the busy text up; loaded gets
// the reply only while page lives (it takes the busy text down itself).
void post(ui::ViewController *page, const QString &path, const QVariantMap &form,
          std::function<void(const QVariant &reply)> loaded);
// The failure alert; its button takes the member back.
void failed(ui::ViewController *page);

}  // namespace CirclePageLoad
