#pragma once
// Coding keys of the photo handed to the full-screen viewer. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class ViewerPhotoCodingKeys {
  id,
  image,
  imageData,
  placeholderImage,
  attributedCaptionTitle,
  attributedCaptionSummary,
  attributedCaptionCredit,
};

template <>
struct CodedEnumTable<ViewerPhotoCodingKeys> {
  static constexpr unsigned traits = kCodingKey;
  static constexpr std::array<CodedCase<ViewerPhotoCodingKeys, std::string_view>, 7> cases{{
      {ViewerPhotoCodingKeys::id, "id"},
      {ViewerPhotoCodingKeys::image, "image"},
      {ViewerPhotoCodingKeys::imageData, "imageData"},
      {ViewerPhotoCodingKeys::placeholderImage, "placeholderImage"},
      {ViewerPhotoCodingKeys::attributedCaptionTitle, "attributedCaptionTitle"},
      {ViewerPhotoCodingKeys::attributedCaptionSummary, "attributedCaptionSummary"},
      {ViewerPhotoCodingKeys::attributedCaptionCredit, "attributedCaptionCredit"},
  }};
};

}  // namespace tavrine
