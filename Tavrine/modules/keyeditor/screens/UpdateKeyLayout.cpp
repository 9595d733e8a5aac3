/*
 * Builds the layout of one form section in two passes. The first picks by section whether the
 * cells form a list or wrapping tiles, and how large they are; the second lays the page's insets
 * and the section's spacings over that. Nothing is stored between calls, so a change of page shows
 * when the layout is asked for again.
 */
#include "Tavrine/modules/keyeditor/screens/UpdateKeyLayout.h"

#include "Tavrine/shared/ui/ScaledPoints.h"

namespace tavrine {

namespace ui = platform::ui;
using S = UpdateTranslationSection;

namespace {

ui::SectionLayout fixed(int height) { return ui::SectionLayout::list(height, false); }
ui::SectionLayout estimated(int height) { return ui::SectionLayout::list(height, true); }
// Cards side by side that wrap to the next line.
ui::SectionLayout flowing(int width, int height) { return ui::SectionLayout::tiles(width, height, 10); }

ui::SectionLayout cells(S section) {
  switch (section) {
    case S::translationKey: return fixed(scaledPoints(95));
    case S::baseTranslations: case S::addtnlTranslations: return estimated(scaledPoints(90));
    case S::baseDocument: case S::addtnlDocuments: case S::autoTranslate: return fixed(scaledPoints(75));
    case S::translationsTitle: case S::descriptionTitle: case S::tagsTitle: case S::featuresTitle:
    case S::milestoneTitle: case S::customAttributes:
      return fixed(scaledPoints(45));
    case S::separatorA: return fixed(1);
    case S::description: return estimated(scaledPoints(45));
    case S::plural: return estimated(scaledPoints(75));
    case S::platformTitle: case S::pluralTitle: return fixed(scaledPoints(75));
    case S::characterLimitTitle: case S::capitalizationTitle: case S::customAttributesTitle:
      // The 15 is added after scaling, so it stays the same at any text scale while the 75 grows.
      return fixed(scaledPoints(75) + 15);
    case S::platforms: return flowing(scaledPoints(120), scaledPoints(90));
    case S::tags: return flowing(scaledPoints(120), scaledPoints(55));
    case S::features: return flowing(scaledPoints(230), scaledPoints(110));
    case S::milestone: return flowing(scaledPoints(150), scaledPoints(90));
    case S::customAttributeAddAnother: {
      auto l = flowing(scaledPoints(165), scaledPoints(50));
      l.interItemSpacing = l.lineSpacing = 0;
      return l;
    }
    case S::featuresResultFooter: case S::capitalizationExample: return estimated(scaledPoints(50));
    case S::characterLimit: return fixed(scaledPoints(35));
    case S::capitalizationOptions: return flowing(240, scaledPoints(45));
    case S::customAttributesHeader: return fixed(scaledPoints(30));
    case S::deleteTranslationKey: return estimated(scaledPoints(150));
  }
  // Reached when the value matches no case above; such a section gets a plain title-sized row.
  return fixed(scaledPoints(45));
}

// A title gets its roomier insets on one page and the plain ones elsewhere: tagsTitle has 30 as
// its first inset on the tags page and 0 on the others. deleteTranslationKey ignores the page.
ui::EdgeInsets insets(S section, UpdateKeyPage page) {
  const ui::EdgeInsets plain{0, 15, 0, 15};
  switch (section) {
    case S::translationsTitle: case S::descriptionTitle:
      return page == UpdateKeyPage::basics ? ui::EdgeInsets{30, 15, 15, 15} : plain;
    case S::addtnlTranslations: return page == UpdateKeyPage::basics ? ui::EdgeInsets{0, 15, 15, 15} : plain;
    case S::platformTitle: return page == UpdateKeyPage::tags ? ui::EdgeInsets{15, 15, 15, 15} : plain;
    case S::tagsTitle: case S::featuresTitle: case S::milestoneTitle:
      return page == UpdateKeyPage::tags ? ui::EdgeInsets{30, 15, 15, 15} : plain;
    case S::deleteTranslationKey: return {30, 15, 0, 15};
    default: return plain;
  }
}

int lineSpacing(S section) {
  switch (section) {
    case S::platforms: case S::tags: case S::features: case S::capitalizationOptions: return 10;
    case S::baseTranslations: case S::addtnlTranslations: return 3;
    case S::baseDocument: case S::addtnlDocuments: return 15;
    default: return 0;
  }
}

}  // namespace

// The order matters: insets and line spacing overwrite whatever cells() put there. For platforms
// this gives tiles of 120 by 90 scaled points with 10 between lines and 10 between neighbours.
ui::SectionLayout updateKeySectionLayout(S section, UpdateKeyPage currentPage) {
  auto l = cells(section);
  l.contentInsets = insets(section, currentPage);
  l.lineSpacing = lineSpacing(section);
  // Lists keep the item spacing they were made with. The add row of the custom attributes is a
  // tile section too but has to stay at 0, so it is singled out here.
  if (l.kind != ui::SectionLayout::Kind::list)
    l.interItemSpacing = section == S::customAttributeAddAnother ? 0 : 10;
  return l;
}

}  // namespace tavrine
