#pragma once
// Requests of the select-all / select-none control.

#include <cstdint>

namespace tavrine {

enum class AllOrNoneAction : std::uint8_t { all = 0, none = 1, clear = 2 };

class AllOrNoneActionDelegate {
 public:
  virtual ~AllOrNoneActionDelegate() = default;
  virtual void didSelectAllOrNoneAction(AllOrNoneAction action) = 0;
};

}  // namespace tavrine
