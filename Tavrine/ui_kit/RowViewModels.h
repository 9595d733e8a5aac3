#pragma once
// View models of rows without a record of their own: placeholders, add-another and
// delete rows.

#include <functional>
#include <optional>
#include <string>

#include "Tavrine/shared/coded/EntityType.h"
#include "platform/ui/IndexPath.h"

namespace tavrine {

// A row identified by a fixed id alone.
struct EmptyViewModel {
  std::string id;
  bool operator==(const EmptyViewModel&) const = default;
};

// What the rows that offer to add a record show (AddAnotherViewModel and the
// create-new and replace rows of other subsystems).
class AddEntityViewModel {
 public:
  virtual ~AddEntityViewModel() = default;
  virtual std::string title() const = 0;
  virtual std::string iconName() const = 0;
  virtual std::string entityDescription() const = 0;
  virtual EntityType entityType() const = 0;
  virtual bool isEphemeral() const = 0;
  virtual std::optional<platform::ui::IndexPath> requester() const = 0;
};

struct AddAnotherViewModel {
  std::string addNewEntityTitle;
  std::string addNewEntityIconName;
  std::string addNewEntityDescription;
  bool isEphemeral = false;
  EntityType entityType = EntityType::notAnEntity;

  // The row for a kind: "common_add_another" with the icon "icon_add_another".
  static AddAnotherViewModel forEntity(EntityType type);
  bool operator==(const AddAnotherViewModel&) const = default;
};

struct EntityDeleteViewModel {
  std::string deleteButtonText;
  std::string deleteWarningText;
  bool shouldShowCellSeparator = true;
  bool isDeleteEnabled = true;

  // "common_delete" and "delete_entity_warning".
  static EntityDeleteViewModel standard();
  bool operator==(const EntityDeleteViewModel&) const = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::EmptyViewModel> {
  std::size_t operator()(const tavrine::EmptyViewModel& v) const noexcept { return std::hash<std::string>()(v.id); }
};
template <>
struct std::hash<tavrine::AddAnotherViewModel> {
  std::size_t operator()(const tavrine::AddAnotherViewModel& v) const noexcept {
    std::hash<std::string> s;
    std::size_t h = s(v.addNewEntityTitle);
    h = h * 31 + s(v.addNewEntityIconName);
    h = h * 31 + s(v.addNewEntityDescription);
    h = h * 31 + v.isEphemeral;
    return h * 31 + static_cast<std::size_t>(v.entityType);
  }
};
template <>
struct std::hash<tavrine::EntityDeleteViewModel> {
  std::size_t operator()(const tavrine::EntityDeleteViewModel& v) const noexcept {
    std::hash<std::string> s;
    return ((s(v.deleteButtonText) * 31 + s(v.deleteWarningText)) * 31 + v.shouldShowCellSeparator) * 31 +
           v.isDeleteEnabled;
  }
};
