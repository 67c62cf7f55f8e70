#pragma once
// Owner of the overlay login view; the view never calls it.
class LoginViewDelegate {
 public:
  virtual ~LoginViewDelegate() = default;
};
