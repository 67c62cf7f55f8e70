// `type` "4" of the supply list route: the member's favourite posts.
#include <httplib.h>

#include "RouteKit.h"
#include "SupplyKit.h"

namespace supplykit {

void answerFavourites(Standin &, const QString &, const httplib::Request &, httplib::Response &res) {
  reply(res, 0, QStringLiteral("查询类型无效"));
}

}  // namespace supplykit
