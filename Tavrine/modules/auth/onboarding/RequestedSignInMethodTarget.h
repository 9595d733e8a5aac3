#pragma once
// What the shell tells a sign-in screen it places: the method it is for,
// before the screen loads. GUI thread only.

#include "Tavrine/shared/coded/SignUpMethod.h"

namespace tavrine {

class RequestedSignInMethodTarget {
 public:
  virtual ~RequestedSignInMethodTarget() = default;
  virtual void setRequestedSignInMethod(SignUpMethod method) = 0;
};

}  // namespace tavrine
