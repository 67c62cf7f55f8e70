// The download host: the help page the app shows in a web view.
#include "Routes.h"
#include "Standin.h"
#include <httplib.h>

namespace {
// Serves one fixed HTML page, held in the program as a raw string, for a GET on the download
// prefix plus "/Help"; no stored data is read.
const char *kHelpPage = R"(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>帮助</title>
<style>body{font-family:sans-serif;margin:16px;line-height:1.6;color:#333}h1{color:#0cb032;font-size:20px}h2{font-size:16px}</style>
</head><body>
<h1>帮助中心</h1>
<h2>如何注册？</h2><p>在登录页点击“注册”，填写手机号、密码和图片验证码即可完成注册。</p>
<h2>为什么要完善资料？</h2><p>完善资料并通过实名认证后，才能发布供求、加入圈子和查看信用信息。</p>
<h2>忘记密码怎么办？</h2><p>在登录页点击“忘记密码”，通过短信验证码重新设置密码。</p>
<h2>帐号在其他地方登录？</h2><p>同一帐号只能在一台设备上登录。若被迫下线，请重新登录并及时修改密码。</p>
</body></html>
)";
}  // namespace

void registerDownloadRoutes(Standin &standin) {
  std::string prefix = Standin::downloadPrefix();
  // The route adds its own slash, so a prefix of "/files/" is cut to "/files" here, or the path
  // would hold two.
  if (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  standin.http().Get(prefix + "/Help", [](const httplib::Request &, httplib::Response &res) {
    res.set_content(kHelpPage, "text/html; charset=utf-8");
  });
}
