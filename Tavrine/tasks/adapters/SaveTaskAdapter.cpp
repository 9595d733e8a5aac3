/*
 * Maps a section number to its layout, its row and its cell name, and passes what the cells report
 * on to the host. Typing stores the text and then publishes whether it is non-empty; the save row
 * reads that flag when it is built. Saving sends the stored name and cancelling sends a bare
 * signal. Rows are built afresh from current state at each request, so one fetched before an edit
 * keeps its old values.
 */
#include "Tavrine/tasks/adapters/SaveTaskAdapter.h"

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/strings/Strings.h"

namespace tavrine {

// Checks the range before the cast, so -1 and 4 give none while 0 to 3 map to a case. This relies
// on the cases running from 0 without gaps and on cancelFlow staying last.
std::optional<SaveTaskSection> saveTaskSection(int rawValue) {
  if (rawValue < 0 || rawValue > static_cast<int>(SaveTaskSection::cancelFlow)) return std::nullopt;
  return static_cast<SaveTaskSection>(rawValue);
}

// The true passed for the footer and cancel rows marks their height as an estimate. Sizes are
// scaled from the tablet's: 45 x 0.77 = 34.65, which becomes 35.
platform::ui::SectionLayout rowLayout(SaveTaskSection section) {
  platform::ui::SectionLayout layout;
  switch (section) {
    case SaveTaskSection::taskName:
      layout = platform::ui::SectionLayout::list(scaledPoints(45));
      break;
    case SaveTaskSection::taskNameFooter:
      layout = platform::ui::SectionLayout::list(scaledPoints(50), true);
      break;
    case SaveTaskSection::saveTask:
      layout = platform::ui::SectionLayout::list(scaledPoints(96));
      break;
    case SaveTaskSection::cancelFlow:
      layout = platform::ui::SectionLayout::list(scaledPoints(150), true);
      break;
  }
  // Set after the switch because each case replaces the whole layout. Only the name row gets a gap
  // above it.
  layout.contentInsets = {section == SaveTaskSection::taskName ? 15 : 0, 15, 0, 15};
  return layout;
}

// Returns a copy made under the lock, so callers never hold a reference to text that may change.
std::string SaveTaskAdapter::formTaskName() const {
  platform::MutexLock lock(nameMutex_);
  return formTaskName_;
}

platform::ui::AnyHashable SaveTaskAdapter::viewModel(platform::ui::IndexPath path) const {
  const auto section = saveTaskSection(path.section);
  if (!section) return {};
  switch (*section) {
    case SaveTaskSection::taskName: {
      EntityNameViewModel row;
      // Puts the typed text back, so a rebuilt row does not lose it.
      row.name = formTaskName();
      row.namePlaceholder = platform::strings::localized("task_name_placeholder");
      row.purpose = TextFieldPurpose::name;
      row.userInteractionStatus = UserInteractionStatus::interactionEnabled;
      return row;
    }
    case SaveTaskSection::taskNameFooter: {
      FooterViewModel row;
      row.callout = platform::strings::localized("save_task_naming_explantion");
      row.shouldIncludeTopAndBottomPadding = true;
      row.ignoreWidthToTakeAllAvailableSpace = false;
      row.viewAlignment = ViewAlignment(ViewAlignment::centerHorizontally);
      return row;
    }
    case SaveTaskSection::saveTask: {
      EntitySaveViewModel row;
      row.saveButtonText = platform::strings::localized("save_and_finish");
      // False until the first non-empty name arrives.
      row.isSaveEnabled = validFormSubject.value();
      row.purpose = TransactionMode::createOrUpdate;
      return row;
    }
    case SaveTaskSection::cancelFlow: {
      WizardCancelViewModel row;
      row.cancelButtonText = platform::strings::localized("common_cancel");
      row.cancelWarningText = platform::strings::localized("cancel_task_creation_warning");
      row.shouldShowCellSeparator = false;
      return row;
    }
  }
  return {};
}

std::string SaveTaskAdapter::reuseIdentifier(platform::ui::IndexPath path) {
  const auto section = saveTaskSection(path.section);
  if (!section) return {};
  switch (*section) {
    case SaveTaskSection::taskName:
      return "EntityNameCCell";
    case SaveTaskSection::taskNameFooter:
      return "FooterCCell";
    case SaveTaskSection::saveTask:
      return "EntitySaveCCell";
    case SaveTaskSection::cancelFlow:
      // The cancel row is shown in the delete cell, although its view model is a
      // WizardCancelViewModel.
      return "EntityDeleteCCell";
  }
  return {};
}

void SaveTaskAdapter::didChangeName(const std::string& text, TextFieldPurpose /*purpose*/) {
  {
    // The lock covers only the store and is released before the relay fires: a subscriber that
    // calls formTaskName() needs the same lock, and it then finds the new text.
    platform::MutexLock lock(nameMutex_);
    formTaskName_ = text;
  }
  validFormSubject.accept(!text.empty());
}

// Sends the name held at this moment; validity is published separately and not consulted here.
void SaveTaskAdapter::didRequestToCreateOrUpdate() { didSaveTaskWithName.accept(formTaskName()); }

void SaveTaskAdapter::didRequestToCancelFlow() { cancelFlowRelay.accept(true); }

}  // namespace tavrine
