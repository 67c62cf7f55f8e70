/*
 * Turns failures into error values by two routes that meet in one switch: SDK code names a code
 * directly, while a refusal word from the messaging host is first matched to a code. The wording
 * therefore sits beside the codes and not beside the host's words, apart from one word that brings
 * its own text. Nothing is kept between calls, so the results are plain independent values.
 */
#include "ImError.h"

// The switch has no default branch, so compilers that warn about unhandled enumerators point out a
// new code that lacks a text. At run time such a code would still count as an error but with an
// empty description. None also leaves the description empty, and isError() is false for it.
ImError ImError::make(Code code) {
  ImError e;
  e.code_ = code;
  switch (code) {
    case None: break;
    case ServerNotReachable: e.description_ = QStringLiteral("无法连接到服务器"); break;
    case Timeout: e.description_ = QStringLiteral("请求超时"); break;
    case ConnectionLost: e.description_ = QStringLiteral("与服务器的连接已断开"); break;
    case NotStarted: e.description_ = QStringLiteral("即时通讯服务尚未启动"); break;
    case InvalidArgument: e.description_ = QStringLiteral("帐号或密码格式不正确"); break;
    case Busy: e.description_ = QStringLiteral("正在登录，请稍后"); break;
    // The login screen compares this text exactly.
    case AlreadyLoggedIn: e.description_ = QStringLiteral("Already logged in."); break;
    case NotLoggedIn: e.description_ = QStringLiteral("尚未登录"); break;
    case AccountExists: e.description_ = QStringLiteral("帐号已存在"); break;
    case AccountNotFound: e.description_ = QStringLiteral("帐号不存在"); break;
    case WrongPassword: e.description_ = QStringLiteral("密码错误"); break;
    case Refused: e.description_ = QStringLiteral("服务器拒绝了请求"); break;
    case BadReply: e.description_ = QStringLiteral("服务器回复无法识别"); break;
    case Unauthorized: e.description_ = QStringLiteral("登录已失效，请重新登录"); break;
    case TooManyAttempts: e.description_ = QStringLiteral("登录尝试过于频繁，请稍后再试"); break;
    // errorNumber() gives 1014 for this code instead of its place in the enum.
    case SensitiveWords: e.description_ = QStringLiteral("您的信息内有敏感词汇，拒绝发送"); break;
    case NotGroupMember: e.description_ = QStringLiteral("您不是该群组成员"); break;
    case StoreFailed: e.description_ = QStringLiteral("消息保存失败"); break;
    case TransferFailed: e.description_ = QStringLiteral("文件传输失败"); break;
    case TooLarge: e.description_ = QStringLiteral("文件过大"); break;
    case InCall: e.description_ = QStringLiteral("正在通话中"); break;
    case CallNotFound: e.description_ = QStringLiteral("通话不存在"); break;
    case GroupNotFound: e.description_ = QStringLiteral("群组不存在"); break;
    case NotGroupOwner: e.description_ = QStringLiteral("只有群主可以这样做"); break;
    case GroupFull: e.description_ = QStringLiteral("群成员已满"); break;
    case OwnerCannotLeave: e.description_ = QStringLiteral("群主不能退出群组"); break;
    case WrongThread: e.description_ = QStringLiteral("不能在主线程等待服务器"); break;
    case MessageDeleted: e.description_ = QStringLiteral("消息已删除"); break;
    case OverQuota: e.description_ = QStringLiteral("您存放的内容已达上限，请稍后再试"); break;
    // The limit of 100 is written into the text, not taken from the host's reply, so it has to be
    // edited here when the limit changes.
    case TooManyGroups: e.description_ = QStringLiteral("最多只能创建100个群"); break;
    case HostBusy: e.description_ = QStringLiteral("服务器繁忙，请稍后再试"); break;
  }
  return e;
}

// Words match exactly, case included: "exists" becomes AccountExists, "Exists" falls through to
// Refused. Since no branch yields None, the result is an error even for an empty word, so call
// this for refusals, not for successful replies.
ImError ImError::fromServerCode(const QString &c) {
  if (c == QLatin1String("exists")) return make(AccountExists);
  if (c == QLatin1String("noAccount")) return make(AccountNotFound);
  if (c == QLatin1String("badPassword")) return make(WrongPassword);
  if (c == QLatin1String("alreadyLoggedIn")) return make(AlreadyLoggedIn);
  if (c == QLatin1String("notLoggedIn")) return make(NotLoggedIn);
  if (c == QLatin1String("badRequest")) return make(InvalidArgument);
  // Shares the code InvalidArgument, whose usual text speaks of account and password, so the text
  // is replaced. Callers comparing code() can't tell this from "badRequest"; the description alone
  // differs.
  if (c == QLatin1String("titleTooLong")) {
    ImError e = make(InvalidArgument);
    e.description_ = QStringLiteral("群名称不能超过10个字");
    return e;
  }
  if (c == QLatin1String("badToken")) return make(Unauthorized);
  if (c == QLatin1String("tooManyAttempts")) return make(TooManyAttempts);
  if (c == QLatin1String("sensitiveWords")) return make(SensitiveWords);
  if (c == QLatin1String("notMember")) return make(NotGroupMember);
  if (c == QLatin1String("tooLarge")) return make(TooLarge);
  if (c == QLatin1String("noCall")) return make(CallNotFound);
  if (c == QLatin1String("noGroup")) return make(GroupNotFound);
  if (c == QLatin1String("notOwner")) return make(NotGroupOwner);
  if (c == QLatin1String("groupFull")) return make(GroupFull);
  if (c == QLatin1String("isOwner")) return make(OwnerCannotLeave);
  if (c == QLatin1String("overQuota")) return make(OverQuota);
  if (c == QLatin1String("tooManyGroups")) return make(TooManyGroups);
  if (c == QLatin1String("hostBusy")) return make(HostBusy);
  // A word not listed above still reaches the caller as a refusal, though the word itself is lost.
  return make(Refused);
}
