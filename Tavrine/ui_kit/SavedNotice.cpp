/*
 * Localizes the record's kind, puts it into the localized sentence and shows that as a banner
 * without a title; a null window shows nothing.
 */
#include "Tavrine/ui_kit/SavedNotice.h"

#include <QWidget>

#include "platform/strings/Strings.h"
#include "platform/ui/BannerPresenter.h"

namespace tavrine {

void showSavedNotice(QWidget* window, const std::string& whatKey) {
  if (!window) return;
  platform::ui::BannerCard card;
  card.titleHidden = true;
  card.body = platform::strings::localizedFormat("entity_saved_notice", {platform::strings::localized(whatKey)});
  card.margin = 15;
  platform::ui::BannerPresenter::show(card, 3, window);
}

}  // namespace tavrine
