#pragma once
// An attributed text of the key models as rich text for a label: search
// marks, placeholder colours and term colours as backgrounds, links as
// links. Named colours resolve through the asset catalogue with their
// fallbacks. GUI thread only.

#include <QString>

#include "Tavrine/shared/AttributedText.h"

namespace tavrine {

QString attributedTextHtml(const AttributedText& text);

}  // namespace tavrine
