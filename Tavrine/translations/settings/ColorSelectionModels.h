#pragma once
// The values of the hex colour row of the status and tag forms, the interface
// through which it reports, and the palette items of the same forms. Free of
// QtWidgets (colours are QtGui's): the forms hold these; the cell in
// ColorSelectionRows.h is filled from them.

#include <QColor>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/shared/TavrineAvatarSeed.h"
#include "Tavrine/shared/coded/UserInteractionStatus.h"
#include "platform/ui/AnyHashable.h"

namespace tavrine {

struct EntityColorSelectionViewModel {
  std::string hexString;
  std::optional<RgbaColor> entityColor;
  std::string textFieldPlaceholder;
  std::string entityTemplateImage;  // the asset name of the template image
  UserInteractionStatus userInteractionStatus = UserInteractionStatus::interactionEnabled;
  // The form's count of palette picks. Typing changes the field, not the row's item, so a
  // pick of the colour the row was last filled with would otherwise read as no change and
  // leave the typed text showing while the form holds the pick.
  int picks = 0;
  friend bool operator==(const EntityColorSelectionViewModel&, const EntityColorSelectionViewModel&) = default;
};

class EntityColorReceiver {
 public:
  virtual ~EntityColorReceiver() = default;
  virtual void hexTextDidChange(const std::string& text) = 0;
  virtual void copyHexText(const std::string& text) = 0;
};

QColor qColorOf(const RgbaColor& color);
RgbaColor rgbaColorOf(const QColor& color);
// The 66 palette cards, in palette order.
std::vector<platform::ui::AnyHashable> paletteItems(UserInteractionStatus status);

}  // namespace tavrine

template <>
struct std::hash<tavrine::EntityColorSelectionViewModel> {
  std::size_t operator()(const tavrine::EntityColorSelectionViewModel& m) const noexcept {
    return std::hash<std::string>()(m.hexString + "|" + m.entityTemplateImage);
  }
};
