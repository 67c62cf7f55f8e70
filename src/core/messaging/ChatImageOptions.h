#pragma once
// The JPEG quality every picture the app sends is coded with.
#include "ImMessage.h"

class ChatImageOptions : public ImImageOptions {
 public:
  static constexpr double kQuality = 0.9;
  double compressionQuality = kQuality;  // 0 to 1
  double jpegQuality() const override { return compressionQuality; }
};
