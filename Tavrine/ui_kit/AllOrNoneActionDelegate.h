#pragma once
// Requests of the select-all / select-none control.

namespace tavrine {

enum class AllOrNoneAction : int { selectAll = 0, deselectAll = 1, clearAll = 2 };

class AllOrNoneActionDelegate {
 public:
  virtual ~AllOrNoneActionDelegate() = default;
  virtual void didChooseAllOrNoneAction(AllOrNoneAction action) = 0;
};

}  // namespace tavrine
