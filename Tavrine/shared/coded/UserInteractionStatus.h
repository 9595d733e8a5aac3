#pragma once
// Whether and why a row, card or control accepts interaction; only the first
// case allows it.

namespace tavrine {

enum class UserInteractionStatus {
  interactionEnabled,
  insufficientPermissions,
  featureUnavailability,
  pendingTranslation,
  pendingTask,
  displayOnlyMode,
  notAllowed,
};

}  // namespace tavrine
