#pragma once
// The key list's wiring, one for the factory (DIFactory::keyList()): the
// list with its adapter and mention service, the attributes panel, and the
// filter and sort screens the list's buttons open (KeyListBuilders.cpp,
// FilterScreenBuilders.cpp, FilterListBuilders.cpp). Every call builds new
// screens with new adapters over the factory's shared providers; the closures
// the screens keep hold the factory alive.

#include <functional>
#include <memory>

#include "Tavrine/shared/coded/EntityType.h"

namespace tavrine {

class DIFactory;
class MentionService;
class ManageKeysAdapter;
class ManageKeysViewController;
class TranslationAttributesViewController;
class KeyAttributesViewController;
class KeyCreatedOrModifiedViewController;
class CreateFilterViewController;
class SortListViewController;
class FilterSummaryViewController;
class ManageFiltersAdapter;
class ManageFiltersViewController;
enum class KeyModifiedViewPurpose : int;

class KeyListWiring final {
 public:
  std::shared_ptr<MentionService> makeMentionService() const;
  std::shared_ptr<ManageKeysAdapter> makeManageKeysAdapter() const;
  // The list, whose keys open in the key editor and whose filter and sort buttons open the screens below.
  std::shared_ptr<ManageKeysViewController> makeManageKeysViewController() const;
  std::shared_ptr<TranslationAttributesViewController> makeTranslationAttributesViewController() const;
  std::shared_ptr<KeyAttributesViewController> makeKeyAttributesViewController() const;
  std::shared_ptr<KeyCreatedOrModifiedViewController> makeKeyCreatedOrModifiedViewController(
      KeyModifiedViewPurpose purpose) const;
  std::shared_ptr<CreateFilterViewController> makeCreateFilterViewController() const;
  std::shared_ptr<SortListViewController> makeSortListViewController() const;
  // The filter editor's summary.
  std::shared_ptr<FilterSummaryViewController> makeFilterSummaryViewController() const;
  std::shared_ptr<ManageFiltersAdapter> makeManageFiltersAdapter() const;
  std::shared_ptr<ManageFiltersViewController> makeManageFiltersViewController(
      std::function<std::shared_ptr<CreateFilterViewController>()> createFilter) const;
  // The filters list whose editor is this wiring's.
  std::shared_ptr<ManageFiltersViewController> makeManageFiltersViewController() const;

 private:
  friend class DIFactory;
  explicit KeyListWiring(const DIFactory& factory) : factory_(factory) {}
  // This wiring, keeping its factory alive for the closures that outlive the call.
  std::shared_ptr<const KeyListWiring> self() const;
  void attachFilterScreens(ManageKeysViewController& list) const;

  const DIFactory& factory_;
};

}  // namespace tavrine
