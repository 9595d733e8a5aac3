#pragma once
// How each section of the key editor's form is laid out on the desktop: the
// size rule of its cells, its insets (which follow the current page) and its
// spacings.

#include "Tavrine/modules/keyeditor/adapters/UpdateTranslationSection.h"
#include "platform/ui/SectionLayout.h"

namespace tavrine {

platform::ui::SectionLayout updateKeySectionLayout(UpdateTranslationSection section, UpdateKeyPage currentPage);

}  // namespace tavrine
