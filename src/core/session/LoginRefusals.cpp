/*
 * Looks up a sign-in code in a fixed table by linear scan; text() builds on find() and falls back
 * to one fixed wording when no row matches.
 */
#include "LoginRefusals.h"

namespace {
// Row order does not matter as long as each code appears once. A profileStep of 0 is a real step,
// so compare with -1 rather than testing for zero.
constexpr LoginRefusals::Refusal kRefusals[] = {{-44, "非法登录", -1},
                                                {-9, "用户未激活！请激活", 0},
                                                {-8, "用户资料不完善！请完善", 0},
                                                {-7, "用户不存在或密码错误！请重试", -1},
                                                {-16, "用户身份信息未验证！请验证", 1},
                                                {-17, "用户身份信息未验证！请验证", 1},
                                                {-1, "空参数", -1},
                                                // The host checked nothing: the phone was guessed at too often.
                                                {-45, "登录尝试过于频繁，请稍后再试", -1}};
}  // namespace

const LoginRefusals::Refusal *LoginRefusals::find(qint64 code) {
  for (const Refusal &r : kRefusals)
    if (r.code == code) return &r;
  return nullptr;
}

QString LoginRefusals::text(qint64 code) {
  const Refusal *r = find(code);
  return r ? QString::fromUtf8(r->text) : QStringLiteral("未知错误");
}
