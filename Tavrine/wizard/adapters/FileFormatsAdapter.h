#pragma once
// The file-format step of the export-template wizard: the export formats grouped by
// development environment, one to pick. The format the template had is shown
// selected once the list has been displayed.
//
// Threads: loading and the list on the generic scheduler; selection arrives from the
// collection view on the GUI thread and is published through thread-safe relays.
// Create with std::make_shared.

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Tavrine/projects/SupportedExportFile.h"
#include "Tavrine/scope/BaseNonSpecializedAdapter.h"
#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/Scheduler.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/SectionLayout.h"

namespace platform::ui {
class CollectionViewCell;
class DiffableDataSource;
}  // namespace platform::ui

namespace tavrine {

enum class FileFormatsSection : int {
  androidStudioTitle, androidOptions, spacer1,
  unityTitle, unityOptions, spacer2,
  unrealEngineTitle, unrealEngineOptions, spacer3,
  visualStudioTitle, visualStudioOptions, spacer4,
  webTitle, webOptions, spacer5,
  xcodeTitle, xcodeOptions, spacer6,
  otherTitle, otherOptions,
};
constexpr int kFileFormatsSectionCount = 20;

// The section's text identifier, the item of the single-row sections.
std::string_view identifier(FileFormatsSection section);
bool isOptionsSection(FileFormatsSection section);
platform::ui::SectionLayout fileFormatsLayout(FileFormatsSection section);
// An export format as an option: its fixed identity as id and its localized name.
IdentifiableOptionWithName exportFormatOption(SupportedExportFile format);

class FileFormatsAdapter : public BaseNonSpecializedAdapter,
                           public HeaderInfoDelegate,
                           public IdentifiableOptionWithNameDelegate,
                           public std::enable_shared_from_this<FileFormatsAdapter> {
 public:
  explicit FileFormatsAdapter(platform::rx::SchedulerPtr genericScheduler);

  const platform::rx::SchedulerPtr genericScheduler;
  const platform::rx::PublishRelay<std::pair<platform::ui::IndexPath, bool>> formatOptionSelectionSubject;
  const platform::rx::PublishRelay<bool> reloadViewRelay;
  const platform::rx::BehaviorRelay<std::optional<SupportedExportFile>> selectedFileFormatRelay{std::nullopt};
  platform::ui::DataSourceSlot dataSource;
  // Set by the wizard: the id of the template's format.
  std::set<std::string> alreadySelectedFileFormatIds;
  std::set<std::string> activeItemIds;
  std::vector<platform::ui::IndexPath> initiallySelectedIndexPaths;

  // The offered formats of an options section (empty for the others).
  const std::vector<SupportedExportFile>& formats(FileFormatsSection section) const;

  void bind();
  void loadFormats();
  void reloadSnapshot();
  std::optional<platform::ui::AnyHashable> viewModel(platform::ui::IndexPath path) const;
  std::string reuseIdentifier(platform::ui::IndexPath path) const;
  // The card of an offered format: chosen or not.
  SelectableOptionViewModel formatOption(SupportedExportFile format) const;

  // The collection view's delegate.
  bool shouldSelect(platform::ui::IndexPath path) const;
  void didSelect(platform::ui::IndexPath path);
  void didDeselect(platform::ui::IndexPath path);

  void didTapOnHeaderInfo(const HeaderWithTitleViewModel&) override {}
  void didTapOnSectionButton(int) override {}
  void didSelectOption(const IdentifiableOptionWithName&) override {}

 private:
  void addFormat(SupportedExportFile format);
  std::optional<SupportedExportFile> formatAt(platform::ui::IndexPath path) const;
  std::array<std::vector<SupportedExportFile>, kFileFormatsSectionCount> available_;
};

}  // namespace tavrine
