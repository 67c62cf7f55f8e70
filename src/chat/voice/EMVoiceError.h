/*
 * Pairs the fixed texts and numbers of voice failures in small factory functions, with an optional
 * type that holds one such failure or none.
 */
#pragma once
// A voice failure: the text shown to the member and its number.
#include <QString>
#include <optional>

struct EMVoiceError {
  QString domain;
  int code = 0;
  // The text counts as well as the number: noFileName() and fileNotFound() share 1010, so the code
  // alone cannot tell them apart.
  bool operator==(const EMVoiceError &o) const { return domain == o.domain && code == o.code; }
};
using EMVoiceResult = std::optional<EMVoiceError>;

namespace EMVoiceErrors {
inline EMVoiceError tooShort() { return {QStringLiteral("录音时间太短"), -100}; }
inline EMVoiceError conversionFailed() { return {QStringLiteral("文件转换失败"), -101}; }
inline EMVoiceError stillRecording() { return {QStringLiteral("录音还没播放完毕"), -102}; }
inline EMVoiceError notRecording() { return {QStringLiteral("录音还没开始"), -103}; }
inline EMVoiceError noFileName() { return {QStringLiteral("文件不存在"), 1010}; }
inline EMVoiceError fileNotFound() { return {QStringLiteral("找不到文件"), 1010}; }
inline EMVoiceError deviceFailed() { return {QStringLiteral("播放器初始化失败"), 1035}; }
inline EMVoiceError playbackFailed() { return {QStringLiteral("播放失败"), 1037}; }
}  // namespace EMVoiceErrors
