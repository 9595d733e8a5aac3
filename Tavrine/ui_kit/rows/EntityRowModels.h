#pragma once
// The values of the record rows (the icon row, the colour swatches and their
// palette) and the interfaces through which those cells report (the add-another
// button too). Free of
// QtWidgets (images and colours are QtGui's): the forms put these values into
// their snapshots; the cells in EntityRows.h are filled from them.

#include <QColor>
#include <QImage>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/coded/EntityType.h"
#include "Tavrine/shared/coded/UserInteractionStatus.h"
#include "platform/ui/IndexPath.h"

class QWidget;

namespace tavrine {

// ---- icon rows

// Images compare by their pixels.
struct EntityIconViewModel2 {
  std::optional<QImage> image;
  std::string iconPurpose;
  std::string browseFilesText;
  std::string dragAndDropAreaText;
  std::optional<std::filesystem::path> iconFullLocalUrl;
  UserInteractionStatus userInteractionStatus = UserInteractionStatus::interactionEnabled;
  bool operator==(const EntityIconViewModel2&) const = default;
};

class EntityImageReceivingDelegate {
 public:
  virtual ~EntityImageReceivingDelegate() = default;
  virtual void didRequestToBrowseImage() = 0;
  virtual void didReceiveImage(const QImage& image, const std::string& fileName) = 0;
};

// ---- add-another

// The view asking is where a menu of what to add opens.
class AddAnotherDelegate {
 public:
  virtual ~AddAnotherDelegate() = default;
  virtual void didRequestToAddAnother(EntityType type, const std::optional<platform::ui::IndexPath>& requester,
                                      QWidget* sourceView) = 0;
};

// ---- colours

struct ColorCardViewModel {
  std::string colorCodeInHex;
  QColor color;
  UserInteractionStatus userInteractionStatus = UserInteractionStatus::interactionEnabled;
  bool operator==(const ColorCardViewModel&) const = default;
};

class ColorPickerReceiver {
 public:
  virtual ~ColorPickerReceiver() = default;
  virtual void didPickColor(const QColor& color) = 0;
};

struct ColorPickerViewModel {
  std::string footNote;
  std::vector<std::string> colorPaletteInHex;
  std::vector<QColor> colorPalette;  // at least one colour per code
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::ColorCardViewModel> {
  std::size_t operator()(const tavrine::ColorCardViewModel& m) const noexcept {
    return std::hash<std::string>()(m.colorCodeInHex);
  }
};
template <>
struct std::hash<tavrine::EntityIconViewModel2> {
  std::size_t operator()(const tavrine::EntityIconViewModel2& v) const noexcept {
    std::optional<long long> image;
    if (v.image) image = static_cast<long long>(v.image->width()) * 65536 + v.image->height();
    std::optional<std::string> url;
    if (v.iconFullLocalUrl) url = v.iconFullLocalUrl->string();
    return tavrine::hashOf(image, v.iconPurpose, v.browseFilesText, v.dragAndDropAreaText, url,
                           static_cast<int>(v.userInteractionStatus));
  }
};
