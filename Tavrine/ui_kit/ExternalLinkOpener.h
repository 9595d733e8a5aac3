#pragma once
// What screens open a web address outside the program with (the shell's
// opener: the desktop's browser). GUI thread only.

#include <string>

namespace tavrine {

class ExternalLinkOpener {
 public:
  virtual ~ExternalLinkOpener() = default;
  // An address the desktop cannot open is dropped silently.
  virtual void open(const std::string& url) = 0;
};

}  // namespace tavrine
