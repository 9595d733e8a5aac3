#pragma once
// View models of rows without a record of their own: placeholders, add-another and
// delete rows.

#include <functional>
#include <optional>
#include <string>

#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/coded/EntityType.h"
#include "platform/ui/IndexPath.h"

namespace tavrine {

// A row identified by a fixed id alone.
struct EmptyViewModel {
  std::string id;
  bool operator==(const EmptyViewModel&) const = default;
};

// What the rows that offer to add a record show: the create-new cards, the add-another
// button and the replace button each give their fields this shape.
struct AddEntityViewModel {
  std::string addNewEntityTitle;
  std::string addNewEntityIconName;  // an asset image, else a system symbol
  std::string addNewEntityDescription;
  EntityType entityType = EntityType::notAnEntity;
  bool isEphemeral = false;
  std::optional<platform::ui::IndexPath> requester;
  std::string accessibleName;  // where the title alone says too little; else the title
};

struct CreateNewViewModel {
  std::string addNewEntityTitle;
  std::string addNewEntityIconName;
  std::string addNewEntityDescription;
  EntityType entityType = EntityType::notAnEntity;
  std::optional<platform::ui::IndexPath> requester;
  bool isEphemeral = false;
  operator AddEntityViewModel() const {  // NOLINT: each row model is an AddEntityViewModel
    return {addNewEntityTitle, addNewEntityIconName, addNewEntityDescription, entityType, isEphemeral, requester, {}};
  }
  bool operator==(const CreateNewViewModel&) const = default;
};

struct AddAnotherViewModel {
  std::string addNewEntityTitle;
  std::string addNewEntityIconName;
  std::string addNewEntityDescription;
  bool isEphemeral = false;
  EntityType entityType = EntityType::notAnEntity;

  // The row for a kind: "common_add_another" with the icon "icon_add_another".
  static AddAnotherViewModel forEntity(EntityType type);
  operator AddEntityViewModel() const {  // NOLINT: the requester is always absent
    return {addNewEntityTitle, addNewEntityIconName, addNewEntityDescription, entityType, isEphemeral, std::nullopt, {}};
  }
  bool operator==(const AddAnotherViewModel&) const = default;
};

struct ReplaceEntityViewModel {
  std::string addNewEntityTitle;
  std::string addNewEntityIconName;
  std::string addNewEntityDescription;
  EntityType entityType = EntityType::notAnEntity;
  bool isEphemeral = false;
  std::optional<platform::ui::IndexPath> requester;
  std::string accessibleName;
  operator AddEntityViewModel() const {  // NOLINT
    return {addNewEntityTitle, addNewEntityIconName, addNewEntityDescription, entityType, isEphemeral, requester, accessibleName};
  }
  bool operator==(const ReplaceEntityViewModel&) const = default;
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
struct std::hash<tavrine::CreateNewViewModel> {
  std::size_t operator()(const tavrine::CreateNewViewModel& v) const noexcept {
    return tavrine::hashOf(v.addNewEntityTitle, v.addNewEntityIconName, v.addNewEntityDescription,
                           static_cast<int>(v.entityType), v.requester, v.isEphemeral);
  }
};
template <>
struct std::hash<tavrine::ReplaceEntityViewModel> {
  std::size_t operator()(const tavrine::ReplaceEntityViewModel& v) const noexcept {
    return tavrine::hashOf(v.addNewEntityTitle, v.addNewEntityIconName, v.addNewEntityDescription,
                           static_cast<int>(v.entityType), v.isEphemeral, v.requester);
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
