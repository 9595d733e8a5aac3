#pragma once
// The pages of the key editor, by segment index of its page control.

namespace tavrine {

enum class UpdateKeyPage : int { basics = 0, tags = 1, advanced = 2, screenshots = 3, conversation = 4 };

class UpdateKeyPageDelegate {
 public:
  virtual ~UpdateKeyPageDelegate() = default;
  virtual void didSelectPage(UpdateKeyPage page) = 0;
};

}  // namespace tavrine
