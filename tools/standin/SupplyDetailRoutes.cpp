// `type` "3" of the supply list route: one post for its detail page.
#include <httplib.h>

#include "RouteKit.h"
#include "SupplyKit.h"

namespace supplykit {

void answerPostDetail(Standin &, const QString &, const httplib::Request &, httplib::Response &res) {
  reply(res, 0, QStringLiteral("查询类型无效"));
}

}  // namespace supplykit
