#pragma once
// Kinds of entity whose permissions and payloads the screens handle. The
// cases the key and language code uses so far.

namespace tavrine {

enum class EntityType {
  country,
  feature,
  platform,
  language,
  exportFileFormat,
  translationValue,
};

}  // namespace tavrine
