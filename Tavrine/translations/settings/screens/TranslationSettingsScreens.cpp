/*
 * Assembles each settings screen from an adapter, a set of hooks and a generic view controller.
 * The hooks carry what differs between statuses, tags and terms: the title keys, the cell types to
 * register, the function that binds a row to its cell and, for forms, the section layout. A list's
 * hooks also hold a function that builds the matching form screen, so a list leads to its form
 * through makeForm. Each form is given its record before its controller exists. Registration,
 * binding and layout describe the same rows and have to change together.
 */
#include "Tavrine/translations/settings/screens/TranslationSettingsScreens.h"

#include "Tavrine/translations/settings/screens/ColorSelectionRows.h"
#include "Tavrine/translations/settings/screens/StatusTagCells.h"
#include "Tavrine/translations/settings/screens/TermCells.h"
#include "Tavrine/settings/screens/SettingsScreenHooks.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/rows/SwitchRows.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;

namespace {

// The rows of the status and tag forms, in the order of either enumeration.
void registerColoredFormCells(ui::CollectionView& view) {
  // bindColoredFormCell() names the same seven cell types. A row kind added to these forms needs
  // an entry in both, and a section in coloredFormLayout().
  registerSettingsCell<EntityIdCCell>(view, "EntityIdCCell");
  registerSettingsCell<EntityNameCCell>(view, "EntityNameCCell");
  registerSettingsCell<EntityColorSelectionCell>(view, "EntityColorSelectionCell");
  registerSettingsCell<FooterCCell>(view, "FooterCCell");
  registerSettingsCell<ColorCardCell>(view, "ColorCardCell");
  registerSettingsCell<EntitySaveCCell>(view, "EntitySaveCCell");
  registerSettingsCell<EntityDeleteCCell>(view, "EntityDeleteCCell");
}

// One binding serves both forms, as CreateStatusAdapter and CreateTagAdapter show the same rows.
// The colour row and the palette spell out their row model and the receiver interface that the
// form is passed as. The footer is bound without the form.
template <class Form>
void bindColoredFormCell(const std::shared_ptr<Form>& me, ui::CollectionViewCell& cell, const ui::AnyHashable& item) {
  configureBoundCell(cell, item, boundTo<EntityIdCCell>(me), boundTo<EntityNameCCell>(me),
                     boundTo<EntityColorSelectionCell, EntityColorSelectionViewModel, EntityColorReceiver>(me),
                     shown<FooterCCell>(), boundTo<ColorCardCell, ColorCardViewModel, ColorPickerReceiver>(me),
                     boundTo<EntitySaveCCell>(me), boundTo<EntityDeleteCCell>(me));
}

void bindStatusCard(const std::shared_ptr<ManageStatusAdapter>& me, ui::CollectionViewCell& cell,
                    const ui::AnyHashable& item) {
  // The lambda captures by reference and reads me, so it is only good for the duration of this
  // call.
  bindSettingsCard<StatusCell, StatusViewModel>(me, cell, item,
                                                [&](StatusCell& c, const StatusViewModel& s, auto delegate) {
                                                  c.configure(s, me->cardState(s), std::move(delegate));
                                                });
}

void bindTagCard(const std::shared_ptr<ManageTagsAdapter>& me, ui::CollectionViewCell& cell,
                 const ui::AnyHashable& item) {
  bindSettingsCard<TagCell, TagViewModel>(me, cell, item, [&](TagCell& c, const TagViewModel& t, auto delegate) {
    // The organisation's tagsHaveColors is read at each bind and goes into the card state.
    // TagCell::configure() then goes by state.displayTagColor to show or hide the icon.
    c.configure(t, me->cardState(t, me->currentOrg.tagsHaveColors), std::move(delegate));
  });
}

void bindTermCard(const std::shared_ptr<ManageTermsAdapter>& me, ui::CollectionViewCell& cell,
                  const ui::AnyHashable& item) {
  bindSettingsCard<TermCell, TermViewModel>(me, cell, item, [&](TermCell& c, const TermViewModel& t, auto delegate) {
    c.configure(t, me->cardState(t), std::move(delegate));
  });
}

// Both enumerations list id, name, hex, footer, palette, save, delete.
ui::SectionLayout coloredFormLayout(int section, int) {
  // Sections are matched by position, so reordering either enumeration without this switch would
  // give rows the wrong layout. Section 2 is the hex row and 4 the palette, the one section laid
  // out as cards; 6, delete, falls to the default.
  switch (section) {
    case 0: return settingsRowLayout(35, false, 15);
    case 1: return settingsRowLayout(35, false, 15);
    case 2: return settingsRowLayout(40, false, 15);
    case 3: return settingsRowLayout(39, true, 30);
    case 4: return settingsCardLayout(36, 36, 10);
    case 5: return settingsRowLayout(74, true, 30);
    default: return settingsRowLayout(116, true, 30);
  }
}

ui::SectionLayout termFormLayout(int section, int) {
  using S = CreateTermSection;
  // The switch has no default, so a compiler that warns about unhandled enumerators points at a
  // new section left out here. A number outside the enumeration reaches the return after the
  // switch.
  switch (static_cast<S>(section)) {
    case S::termId: return settingsRowLayout(35, false, 15);
    case S::termName: return settingsRowLayout(35, false, 15);
    case S::termDescriptionHeader: return settingsRowLayout(35, false, 30);
    case S::termDescription: return settingsRowLayout(60, true, 5);
    case S::translatable: return settingsRowLayout(46, true, 30);
    case S::separator: return settingsRowLayout(30, false, 15);
    case S::translations: {
      auto l = settingsRowLayout(60, true, 15);
      // The one section that sets a line spacing: it holds a row per language, and the rows would
      // otherwise get the spacing settingsRowLayout() gives.
      l.lineSpacing = 10;
      return l;
    }
    case S::saveTerm: return settingsRowLayout(74, true, 30);
    case S::deleteTerm: return settingsRowLayout(116, true, 30);
  }
  return settingsRowLayout(35, false, 15);
}

}  // namespace

std::shared_ptr<SettingsFormViewController> makeCreateStatusScreen(rx::SchedulerPtr genericScheduler,
                                                                   std::shared_ptr<CreateStatusAdapter> form,
                                                                   const std::optional<StatusViewModel>& status) {
  // Fills the form before the hooks and the controller are built from it. The form is dereferenced
  // at once, so it must not be null; an empty status means a new one.
  form->showStatus(status, false);
  auto hooks = settingsFormHooks(form, "create_a_new_status_title", "edit_status", "common_translation_status",
                                 registerColoredFormCells, bindColoredFormCell<CreateStatusAdapter>,
                                 coloredFormLayout);
  return std::make_shared<SettingsFormViewController>(std::move(genericScheduler), form, std::move(hooks));
}

std::shared_ptr<SettingsListViewController> makeManageStatusScreen(
    rx::SchedulerPtr genericScheduler, std::shared_ptr<ManageStatusAdapter> list,
    std::function<std::shared_ptr<CreateStatusAdapter>()> makeForm) {
  // The lambda outlives this call inside the hooks, so it copies the scheduler and makeForm. That
  // copy is taken before genericScheduler is moved into the controller below; the other way round,
  // forms would be opened with an empty scheduler.
  auto hooks = settingsListHooks<ManageStatusAdapter, StatusViewModel>(
      list, "title_statuses", "common_translation_status",
      [](ui::CollectionView& view) { registerSettingsCell<StatusCell>(view, "StatusCell"); }, bindStatusCard, 220,
      56,
      [genericScheduler, makeForm](const std::optional<StatusViewModel>& status) {
        // Without a factory the result is an empty pointer. Its type is spelled out because both
        // returns of the lambda must have the same one.
        if (!makeForm) return std::shared_ptr<SettingsFormViewController>();
        return makeCreateStatusScreen(genericScheduler, makeForm(), status);
      });
  return std::make_shared<SettingsListViewController>(std::move(genericScheduler), list, std::move(hooks));
}

std::shared_ptr<SettingsFormViewController> makeCreateTagScreen(rx::SchedulerPtr genericScheduler,
                                                                std::shared_ptr<CreateTagAdapter> form,
                                                                const std::optional<TagViewModel>& tag) {
  // As with a status, the record goes in first and an empty tag means a new one; the form must not
  // be null.
  form->showTag(tag, false);
  auto hooks = settingsFormHooks(form, "create_a_new_tag_title", "edit_tag", "common_tag", registerColoredFormCells,
                                 bindColoredFormCell<CreateTagAdapter>, coloredFormLayout);
  return std::make_shared<SettingsFormViewController>(std::move(genericScheduler), form, std::move(hooks));
}

std::shared_ptr<SettingsListViewController> makeManageTagsScreen(
    rx::SchedulerPtr genericScheduler, std::shared_ptr<ManageTagsAdapter> list,
    std::function<std::shared_ptr<CreateTagAdapter>()> makeForm) {
  // Cards are bound with bindTagCard, which is where the organisation's colour setting comes in;
  // the rest follows the status list.
  auto hooks = settingsListHooks<ManageTagsAdapter, TagViewModel>(
      list, "title_tags", "common_tag",
      [](ui::CollectionView& view) { registerSettingsCell<TagCell>(view, "TagCell"); }, bindTagCard, 220, 56,
      [genericScheduler, makeForm](const std::optional<TagViewModel>& tag) {
        // makeForm runs anew for each form opened, so a factory that builds an adapter gives no
        // form the edits of the one before.
        if (!makeForm) return std::shared_ptr<SettingsFormViewController>();
        return makeCreateTagScreen(genericScheduler, makeForm(), tag);
      });
  return std::make_shared<SettingsListViewController>(std::move(genericScheduler), list, std::move(hooks));
}

namespace {

// Covers the cell types registered in makeCreateTermScreen(), the separator included; a type
// registered there without a binding here would have nothing to fill it. The translation row names
// its model and delegate interface, so edits reach the form through
// TermTranslationChangedDelegate.
void bindTermFormCell(const std::shared_ptr<CreateTermAdapter>& me, ui::CollectionViewCell& cell,
                      const ui::AnyHashable& item) {
  configureBoundCell(cell, item, boundTo<EntityIdCCell>(me), boundTo<EntityNameCCell>(me), boundTo<HeaderCCell>(me),
                     boundTo<EditableTextAreaCell>(me),
                     boundTo<TermTranslationCell, StatefulTermTranslation, TermTranslationChangedDelegate>(me),
                     boundTo<SwitchCell>(me), separatorBinding(), boundTo<EntitySaveCCell>(me),
                     boundTo<EntityDeleteCCell>(me));
}

}  // namespace

std::shared_ptr<SettingsFormViewController> makeCreateTermScreen(rx::SchedulerPtr genericScheduler,
                                                                 std::shared_ptr<CreateTermAdapter> form,
                                                                 const std::optional<TermViewModel>& term) {
  form->showTerm(term, false);
  auto hooks = settingsFormHooks(
      form, "create_a_new_term_title", "edit_term", "common_term",
      [](ui::CollectionView& view) {
        registerSettingsCell<EntityIdCCell>(view, "EntityIdCCell");
        registerSettingsCell<EntityNameCCell>(view, "EntityNameCCell");
        registerSettingsCell<HeaderCCell>(view, "HeaderCCell");
        registerSettingsCell<EditableTextAreaCell>(view, "EditableTextAreaCell");
        registerSettingsCell<SwitchCell>(view, "SwitchCell");
        registerSettingsCell<SeparatorCCell>(view, "SeparatorCCell");
        registerSettingsCell<TermTranslationCell>(view, "TermTranslationCell");
        registerSettingsCell<EntitySaveCCell>(view, "EntitySaveCCell");
        registerSettingsCell<EntityDeleteCCell>(view, "EntityDeleteCCell");
      },
      bindTermFormCell, termFormLayout);
  // This binding holds the form weakly, so the stored hook is not one more owner of it. If the
  // form is gone when the binding runs, nothing is subscribed.
  std::weak_ptr<CreateTermAdapter> weak = form;
  addFormBindings(hooks, [weak](SettingsFormViewController& screen, rx::DisposeBag& bag) {
    auto f = weak.lock();
    if (!f) return;
    // A QPointer turns null when the view is destroyed, so a layout request delivered after that
    // is dropped.
    QPointer<ui::CollectionView> list = screen.mainCollectionView;
    // Requests are moved to the main scheduler because widgets may be touched on the GUI thread
    // only. Each one reloads the whole list, and the subscription ends with the screen's bag.
    f->requestLayoutRelay.asObservable()
        .observeOn(rx::MainScheduler::instance())
        .subscribe([list](const rx::Unit&) {
          if (list) list->reloadData();
        })
        .disposed(bag);
  });
  return std::make_shared<SettingsFormViewController>(std::move(genericScheduler), form, std::move(hooks));
}

std::shared_ptr<SettingsListViewController> makeManageTermsScreen(
    rx::SchedulerPtr genericScheduler, std::shared_ptr<ManageTermsAdapter> list,
    std::function<std::shared_ptr<CreateTermAdapter>()> makeForm) {
  // Term cards get other sizes than status and tag cards, 260 and 64 instead of 220 and 56.
  auto hooks = settingsListHooks<ManageTermsAdapter, TermViewModel>(
      list, "manage_terms_action", "common_term",
      [](ui::CollectionView& view) { registerSettingsCell<TermCell>(view, "TermCell"); }, bindTermCard, 260, 64,
      [genericScheduler, makeForm](const std::optional<TermViewModel>& term) {
        if (!makeForm) return std::shared_ptr<SettingsFormViewController>();
        return makeCreateTermScreen(genericScheduler, makeForm(), term);
      });
  return std::make_shared<SettingsListViewController>(std::move(genericScheduler), list, std::move(hooks));
}

}  // namespace tavrine
