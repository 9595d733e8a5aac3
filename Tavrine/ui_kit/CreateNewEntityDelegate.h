#pragma once
// Requests of the create-new rows.

namespace tavrine {

class CreateNewEntityDelegate {
 public:
  virtual ~CreateNewEntityDelegate() = default;
  virtual void didRequestToCreateNewEntity() = 0;
  virtual void didRequestToCreateEphemeralEntity() = 0;
};

}  // namespace tavrine
