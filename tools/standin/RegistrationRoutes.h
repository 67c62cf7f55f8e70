#pragma once
// Registration on the API host: the image captcha ("Home/GetValidateCode",
// the code Base64 in the reply header "cuser") and "Account/RegisterMobile",
// which takes the code back under the same header.
#include <QString>

class Standin;

class RegistrationRoutes {
 public:
  // Reply codes of "Account/RegisterMobile".
  enum Code { Ok = 1, StoreFailed = -1, BadCaptcha = -4, PhoneTaken = -5, BadParameters = -7 };

  static constexpr int kCodeLength = 4;
  // A captcha is good for this long after it was handed out, and once.
  static constexpr int kCaptchaSeconds = 600;
  // Characters that cannot be mistaken for one another.
  static constexpr const char *kAlphabet = "2345679ACEFHKLMNPTUVWXYZ";

  static void registerRoutes(Standin &standin);
  static QString randomCode();
};
