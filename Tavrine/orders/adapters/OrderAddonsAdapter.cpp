/*
 * Builds the add-ons page of the order wizard and keeps the choices made on it. load() listens for
 * reload requests, then takes the selected project once, copies its brief, adds the add-on row and
 * asks for a reload; applySnapshot() turns that state into rows, section by section, through
 * items(). Taps and typing change addons_ and brief_ under mutex_, and currentSelections() reads
 * both back. The reload listener is set up before the project is asked for, so the first reload
 * has somewhere to go.
 */
#include "Tavrine/orders/adapters/OrderAddonsAdapter.h"

#include "Tavrine/scope/ListAdapterServices.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;
using platform::ui::AnyHashable;
using AddonsSec = OrderAddonsSection;

namespace {
// Option cells name the add-on by its stored number.
bool isProQuality(const IdentifiableOptionWithName& option) {
  // Either form of the id will do: the constant id that load() gives the row, or the add-on's raw
  // number as decimal text. For other options select() and didRequestInfo() return without effect.
  return option.id == kProQualityAddonId || option.id == std::to_string(toRaw(OrderAddon::proQuality));
}
}  // namespace

OrderAddonsAdapter::OrderAddonsAdapter(rx::SchedulerPtr generic, std::shared_ptr<UserSettingsProvider> settings,
                                       std::shared_ptr<TextEntryOptionsProvider> textEntryOptions)
    : genericScheduler(std::move(generic)),
      userSettingsProvider(std::move(settings)),
      textEntryOptionsProvider(std::move(textEntryOptions)) {}

std::vector<StatefulOrderAddon> OrderAddonsAdapter::formOrderAddOns() const {
  // The copy is made under the lock, so the caller can walk the add-ons while a tap changes the
  // originals.
  platform::MutexLock lock(mutex_);
  return addons_;
}

std::string OrderAddonsAdapter::formProjectBrief() const {
  platform::MutexLock lock(mutex_);
  return brief_;
}

void OrderAddonsAdapter::load() {
  // The subscriptions hold the adapter weakly, because they live in its own disposeBag and a
  // strong pointer would keep both alive. Call this once per adapter: a second call would add
  // another listener and another add-on row.
  std::weak_ptr<OrderAddonsAdapter> weak = weak_from_this();
  reloadMainView.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](bool animated) {
        if (auto self = weak.lock()) self->applySnapshot(animated);
      })
      .disposed(disposeBag);
  userSettingsProvider->selectedProject()
      .take(1)
      .observeOn(genericScheduler)
      .subscribe([weak](const ProjectViewModel& project) {
        auto self = weak.lock();
        if (!self) return;
        {
          platform::MutexLock lock(self->mutex_);
          self->brief_ = project.brief;
          // The row starts ticked when its id is in the set at this moment; a later change of the
          // set does not reach the row.
          const bool chosen = self->alreadySelectedOptionIds.count(kProQualityAddonId) != 0;
          self->addons_.push_back(StatefulOrderAddon{
              kProQualityAddonId, OrderAddon::proQuality,
              UiState{chosen, ViewWorkflow::manageEntity, UserInteractionStatus::interactionEnabled, std::nullopt, true}});
        }
        // Sent after the inner block has released the lock, because building the rows takes the
        // same mutex through formOrderAddOns() and formProjectBrief().
        self->reloadMainView.accept(false);
      })
      .disposed(disposeBag);
}

std::vector<AnyHashable> OrderAddonsAdapter::items(AddonsSec section) const {
  auto header = [](const char* title, std::optional<std::string> info, bool separator) {
    return HeaderWithTitleViewModel{localized(title), std::move(info), separator, std::nullopt, -1, std::nullopt};
  };
  auto footer = [](const char* callout) {
    FooterViewModel f;
    f.callout = localized(callout);
    f.shouldIncludeTopAndBottomPadding = true;
    f.viewAlignment = ViewAlignment(2);
    return f;
  };
  std::vector<AnyHashable> items;
  switch (section) {
    case AddonsSec::fidelityTitle: items.emplace_back(header("translation_fidelity", std::nullopt, false)); break;
    case AddonsSec::fidelityMessage:
      items.emplace_back(DisplayOnlyViewModel{localized("no_additional_cost"), std::nullopt, false});
      break;
    case AddonsSec::fidelityOption:
      for (const char* key : {"certified_professional_translator", "computer_assisted_quality_control", "proofreading"})
        items.emplace_back(IncludedOptionViewModel{localized(key)});
      break;
    case AddonsSec::fidelityFooter: items.emplace_back(footer("tavrine_translators_are_certified")); break;
    case AddonsSec::translationAddonsTitle: items.emplace_back(header("additional_options", std::nullopt, true)); break;
    case AddonsSec::translationAddons:
      for (const auto& a : formOrderAddOns()) items.emplace_back(a);
      break;
    case AddonsSec::briefTitle:
      items.emplace_back(header("title_project_brief", localized("importance_of_brief_for_translators"), true));
      break;
    case AddonsSec::briefTextArea: {
      TextEntryViewModel text;
      text.text = formProjectBrief();
      text.identifier = 923;
      text.returnKeyType = ReturnKeyType::done;
      items.emplace_back(text);
      break;
    }
    case AddonsSec::briefFooter: items.emplace_back(footer("recommended_to_include_project_brief")); break;
  }
  return items;
}

void OrderAddonsAdapter::applySnapshot(bool animated) {
  platform::ui::DiffableSnapshot snapshot;
  using Traits = ViewSectionTraits<AddonsSec>;
  std::vector<AnyHashable> sections;
  // Sections without rows go in as well, such as the add-ons before the project has come, so each
  // section keeps its position. reuseIdentifier() relies on that when it casts path.section to the
  // enum.
  for (AddonsSec s : Traits::allCases()) sections.emplace_back(s);
  snapshot.appendSections(sections);
  for (AddonsSec s : Traits::allCases()) snapshot.appendItems(items(s), AnyHashable(s));
  if (auto source = dataSource.get()) source->apply(std::move(snapshot), animated);
}

std::string OrderAddonsAdapter::reuseIdentifier(platform::ui::IndexPath path) const {
  // Each cell name has to fit the row type that items() puts in the same section, so a new section
  // needs a case in both switches.
  switch (static_cast<AddonsSec>(path.section)) {
    case AddonsSec::fidelityTitle:
    case AddonsSec::translationAddonsTitle:
    case AddonsSec::briefTitle: return "HeaderCCell";
    case AddonsSec::fidelityMessage: return "DisplayOnlyCCell";
    case AddonsSec::fidelityOption: return "IncludedOptionCCell";
    case AddonsSec::fidelityFooter:
    case AddonsSec::briefFooter: return "FooterCCell";
    case AddonsSec::translationAddons: return "OptionWCheckmarkCell";
    case AddonsSec::briefTextArea: return "EditableTextAreaCell";
  }
  return {};
}

OrderAddonsAndProjectBrief OrderAddonsAdapter::currentSelections() const {
  OrderAddonsAndProjectBrief result;
  // One lock covers both reads, so the add-ons and the brief belong to the same moment.
  platform::MutexLock lock(mutex_);
  for (const auto& a : addons_)
    if (a.state.selected) result.addons.push_back(a.addon);
  result.brief = brief_;
  return result;
}

void OrderAddonsAdapter::select(const IdentifiableOptionWithName& option, bool selected) {
  if (!isProQuality(option)) return;
  // Stays empty while there is no add-on row yet; the tap is then neither stored nor announced.
  std::optional<int> row;
  {
    platform::MutexLock lock(mutex_);
    for (std::size_t i = 0; i < addons_.size(); ++i)
      if (addons_[i].id == kProQualityAddonId) {
        addons_[i].state.selected = selected;
        row = static_cast<int>(i);
        break;
      }
  }
  // Section 5 is translationAddons, counting the declared sections from 0, so the single add-on is
  // reported as {5, 0}; a section put before it changes the number. Sent outside the lock, so a
  // listener may call currentSelections().
  if (row) orderAddonsSelectionSubject.accept({platform::ui::IndexPath{5, *row}, selected});
}

void OrderAddonsAdapter::didTapOnHeaderInfo(const HeaderWithTitleViewModel& header) {
  infoAlert.accept(InfoAlert{header.titleText, header.infoButtonText.value_or(""), std::nullopt});
}

void OrderAddonsAdapter::didRequestInfo(const IdentifiableOptionWithName& option) {
  if (!isProQuality(option)) return;
  infoAlert.accept(InfoAlert{localized("order_addon_pro_level"), localized("order_addon_pro_level_description"), std::nullopt});
}

void OrderAddonsAdapter::didChangeText(const std::string& text, bool heightChanged) {
  {
    platform::MutexLock lock(mutex_);
    // Typing does not rebuild the rows; the next snapshot picks up the stored text.
    brief_ = text;
  }
  if (heightChanged) requestNewLayout.accept(true);
}

}  // namespace tavrine
