#pragma once
// New record ids for the forms: the id of a new, unwritten document of the
// projects collection (twenty letters and digits). Nothing is written.

#include <memory>

#include "Tavrine/ui_kit/forms/FormDelegates.h"

namespace tavrine {

class TavrineDataReference;
class TextUtils;

class EntityIdGeneratorImpl final : public EntityIdGenerator {
 public:
  EntityIdGeneratorImpl(std::shared_ptr<const TavrineDataReference> projectReference,
                        std::shared_ptr<TextUtils> textUtils);
  std::string newDocumentId() override;

  const std::shared_ptr<const TavrineDataReference> projectReference;
  const std::shared_ptr<TextUtils> textUtils;
};

}  // namespace tavrine
