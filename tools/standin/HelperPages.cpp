// The API host's rules pages, "helper/index?t=MemberRegistrationRules" and
// "helper/index?t=ReleaseRules", shown by the app in web views.
#include <QString>
#include <httplib.h>

#include "Routes.h"
#include "Standin.h"

namespace {
// %1 is the title's place and the only marker; a percent sign followed by a digit elsewhere in
// this text would be taken for one by arg(). Body and html stay open here.
const char *kHead = R"(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>%1</title>
<style>body{font-family:sans-serif;margin:16px 16px 56px;line-height:1.6;color:#333}h1{color:#0cb032;font-size:20px}h2{font-size:16px;margin-bottom:4px}p{margin-top:4px}</style>
</head><body>
)";

// Like the other bodies, it ends with the closing tags that kHead leaves out.
const char *kMemberRegistrationRules = R"(<h1>会员注册规则</h1>
<h2>一、注册条件</h2><p>会员须使用本人的中国大陆手机号码注册，一个手机号码只能注册一个帐号。</p>
<h2>二、帐号安全</h2><p>密码为6至18位，请妥善保管，不要告诉他人。因会员自身原因泄露密码造成的损失由会员自行承担。</p>
<h2>三、真实信息</h2><p>注册后请按提示完善资料并完成实名认证。会员提供的身份信息必须真实、准确，平台依法保护会员的个人信息。</p>
<h2>四、诚信守约</h2><p>会员应遵守国家法律法规，诚实守信，不得发布虚假、欺诈、色情、暴力或骚扰信息。违反规则的，平台有权扣减信用积分、限制功能直至注销帐号。</p>
<h2>五、其他</h2><p>本规则的解释权归平台所有。平台可根据需要修订本规则，修订后的规则在本页公布后生效。</p>
</body></html>
)";

const char *kReleaseRules = R"(<h1>发布规则</h1>
<h2>一、发布范围</h2><p>会员可发布真实的供求信息、圈子内容和动态，内容须与本人或本企业的实际情况相符。</p>
<h2>二、禁止内容</h2><p>不得发布违法违规、虚假夸大、侵犯他人权益的内容，不得发布广告骚扰和重复刷屏的信息。</p>
<h2>三、图片要求</h2><p>图片须清晰、与内容相关，不得含有色情、暴力或他人隐私。</p>
<h2>四、处理办法</h2><p>违反发布规则的内容将被删除；情节严重的，平台将扣减信用积分并限制发布功能。</p>
</body></html>
)";

const char *kMissing = R"(<h1>页面不存在</h1><p>您要查看的页面不存在或已被删除。</p></body></html>
)";

// The title is filled in before the body is joined on, so a percent sign in the rules stays as
// written. The title is not escaped for HTML; the callers pass fixed texts.
std::string page(const QString &title, const char *body) {
  return QString::fromUtf8(kHead).arg(title).toStdString() + body;
}
}  // namespace

// "t" only selects a page and is not written into it. A missing "t" reads as an empty string and
// ends at the 404 page.
void registerHelperPages(Standin &standin) {
  standin.http().Get(Standin::apiPrefix() + "helper/index", [](const httplib::Request &req, httplib::Response &res) {
    const std::string t = req.get_param_value("t");
    if (t == "MemberRegistrationRules")
      res.set_content(page(QStringLiteral("会员注册规则"), kMemberRegistrationRules), "text/html; charset=utf-8");
    else if (t == "ReleaseRules")
      res.set_content(page(QStringLiteral("发布规则"), kReleaseRules), "text/html; charset=utf-8");
    else {
      // The status is set along with a readable page, since web views show the body.
      res.status = 404;
      res.set_content(page(QStringLiteral("页面不存在"), kMissing), "text/html; charset=utf-8");
    }
  });
}
