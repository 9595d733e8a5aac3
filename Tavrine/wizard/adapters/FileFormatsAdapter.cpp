/*
 * Builds the wizard's list of export formats and keeps track of the picked one. bind() puts both
 * loading and snapshot building on genericScheduler: loadFormats sorts the rows of the export
 * format table into one list per section, and reloadSnapshot turns those lists into a diffable
 * snapshot. Section numbers double as indexes into the lists and as the section part of index
 * paths. Taps come back as such paths, which formatAt resolves to a format before activeItemIds
 * and the relays change.
 */
#include "Tavrine/wizard/adapters/FileFormatsAdapter.h"

#include "Tavrine/export/formats/ExportFormatTable.h"
#include "Tavrine/projects/ExportFormats.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/DiffableDataSource.h"

namespace tavrine {

namespace ui = platform::ui;
using platform::strings::localized;
using S = FileFormatsSection;

namespace {

// Indexed by the section's number, so the order has to follow FileFormatsSection: entry 4 is
// "unityOptions" because unityOptions is 4. A forgotten entry would still compile and leave an
// empty text at the end.
constexpr std::array<std::string_view, kFileFormatsSectionCount> kIdentifiers{
    "androidFormatsTitle", "androidFormats", "spacer1", "unityTitle", "unityOptions", "spacer2",
    "unrealEngineTitle", "unrealEngine", "spacer3", "visualStudioTitle", "visualStudioOptions", "spacer4",
    "webFormatsTitle", "webFormats", "spacer5", "appleFormatsTitle", "appleFormats", "spacer6",
    "otherFormatsTitle", "otherFormats"};

// The enum repeats title, options, spacer, so the remainder by 3 tells the kind: unityTitle is 3,
// unityOptions 4, spacer2 5. A section added out of this rhythm would shift the kind of those
// after it.
bool isTitle(S s) { return static_cast<int>(s) % 3 == 0; }
bool isSpacer(S s) { return static_cast<int>(s) % 3 == 2; }

std::string titleOf(S s) {
  switch (s) {
    case S::androidStudioTitle: return "Android Studio";
    case S::unityTitle: return "Unity";
    case S::unrealEngineTitle: return "Unreal Engine";
    case S::visualStudioTitle: return "Visual Studio";
    case S::webTitle: return localized("title_web");
    case S::xcodeTitle: return "XCode";
    case S::otherTitle: return localized("title_other");
    default: return {};
  }
}

// Each family's options section follows its title.
std::optional<S> sectionOf(SupportedExportFile format) {
  // A format without a wizard family isn't offered. Family 1 gives 3 * 1 + 1 = 4, unityOptions, so
  // the family numbers must follow the order of the section groups.
  const auto family = exportFormatRow(format).wizardFamily;
  if (!family) return std::nullopt;
  return static_cast<S>(3 * static_cast<int>(*family) + 1);
}

std::string idOf(SupportedExportFile format) { return std::string(identity(format)); }

}  // namespace

std::string_view identifier(FileFormatsSection section) {
  const int i = static_cast<int>(section);
  return i >= 0 && i < kFileFormatsSectionCount ? kIdentifiers[static_cast<std::size_t>(i)] : std::string_view{};
}

bool isOptionsSection(FileFormatsSection section) { return static_cast<int>(section) % 3 == 1; }

ui::SectionLayout fileFormatsLayout(FileFormatsSection section) {
  ui::SectionLayout l;
  if (isTitle(section)) l = ui::SectionLayout::list(scaledPoints(45));
  else if (isSpacer(section)) l = ui::SectionLayout::list(15);
  else l = ui::SectionLayout::list(scaledPoints(45), true);
  l.contentInsets = {0, 15, 0, 15};
  return l;
}

IdentifiableOptionWithName exportFormatOption(SupportedExportFile format) {
  return {idOf(format), exportFormatName(format), {}};
}

FileFormatsAdapter::FileFormatsAdapter(platform::rx::SchedulerPtr scheduler) : genericScheduler(std::move(scheduler)) {}

const std::vector<SupportedExportFile>& FileFormatsAdapter::formats(FileFormatsSection section) const {
  static const std::vector<SupportedExportFile> none;
  const int i = static_cast<int>(section);
  return i >= 0 && i < kFileFormatsSectionCount ? available_[static_cast<std::size_t>(i)] : none;
}

// Needs an adapter owned by a shared_ptr; otherwise the weak pointer is empty and neither callback
// does anything. Loading comes before the snapshot, which is built from the loaded lists.
void FileFormatsAdapter::bind() {
  std::weak_ptr<FileFormatsAdapter> weak = weak_from_this();
  reloadViewRelay.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](bool) {
        if (auto self = weak.lock()) self->reloadSnapshot();
      })
      .disposed(disposeBag);
  genericScheduler->schedule([weak] {
    auto self = weak.lock();
    if (!self) return;
    self->loadFormats();
    self->reloadSnapshot();
  });
}

void FileFormatsAdapter::loadFormats() {
  for (const auto& row : exportFormatRows()) addFormat(row.format);
}

void FileFormatsAdapter::addFormat(SupportedExportFile format) {
  const auto section = sectionOf(format);
  if (!section) return;
  auto& list = available_[static_cast<std::size_t>(*section)];
  const std::string id = idOf(format);
  if (alreadySelectedFileFormatIds.count(id)) {
    // Taken before the push, the list's size is the index the format is about to get: the third
    // one in unityOptions gets {4, 2}.
    initiallySelectedIndexPaths.push_back({static_cast<int>(*section), static_cast<int>(list.size())});
    selectedFileFormatRelay.accept(format);
    activeItemIds.insert(id);
  }
  list.push_back(format);
}

void FileFormatsAdapter::reloadSnapshot() {
  ui::DiffableSnapshot snapshot;
  for (int i = 0; i < kFileFormatsSectionCount; ++i) {
    const auto s = static_cast<S>(i);
    // Sections without formats are added too, so a path's section number stays equal to the enum
    // value that viewModel and formatAt cast it to.
    snapshot.appendSections({ui::AnyHashable(s)});
    std::vector<ui::AnyHashable> items;
    if (isOptionsSection(s)) {
      for (auto f : formats(s)) items.emplace_back(idOf(f));
    } else {
      items.emplace_back(std::string(identifier(s)));
    }
    snapshot.appendItems(items, ui::AnyHashable(s));
  }
  auto source = dataSource.get();
  // Without a data source the initial paths stay stored for a later reload.
  if (!source) return;
  std::weak_ptr<FileFormatsAdapter> weak = weak_from_this();
  source->apply(std::move(snapshot), true, [weak] {
    auto self = weak.lock();
    if (!self) return;
    // The earlier choice shows once, after the first display.
    for (const auto& p : self->initiallySelectedIndexPaths) self->formatOptionSelectionSubject.accept({p, true});
    // Cleared so that a later reload doesn't mark the initial choice again over what has been
    // picked since.
    self->initiallySelectedIndexPaths.clear();
  });
}

std::optional<SupportedExportFile> FileFormatsAdapter::formatAt(ui::IndexPath path) const {
  const auto& list = formats(static_cast<S>(path.section));
  if (path.item < 0 || path.item >= static_cast<int>(list.size())) return std::nullopt;
  return list[static_cast<std::size_t>(path.item)];
}

std::optional<ui::AnyHashable> FileFormatsAdapter::viewModel(ui::IndexPath path) const {
  // Checked before the cast, since the remainder test alone would take section 21 for a title.
  if (path.section < 0 || path.section >= kFileFormatsSectionCount) return std::nullopt;
  const auto s = static_cast<S>(path.section);
  if (isTitle(s)) return ui::AnyHashable(HeaderWithTitleViewModel{titleOf(s), std::nullopt, true, std::nullopt, -1, std::nullopt});
  if (isSpacer(s)) return ui::AnyHashable(SeparatorAlignment::none);
  if (auto f = formatAt(path)) return ui::AnyHashable(*f);
  return std::nullopt;
}

std::string FileFormatsAdapter::reuseIdentifier(ui::IndexPath path) const {
  const auto s = static_cast<S>(path.section);
  if (isTitle(s)) return "HeaderCCell";
  if (isSpacer(s)) return "SeparatorCCell";
  return "OptionWCheckmarkCell";
}

SelectableOptionViewModel FileFormatsAdapter::formatOption(SupportedExportFile format) const {
  return SelectableOptionViewModel{exportFormatOption(format), activeItemIds.count(idOf(format)) > 0, false, false};
}

bool FileFormatsAdapter::shouldSelect(ui::IndexPath path) const {
  return path.section >= 0 && path.section < kFileFormatsSectionCount && isOptionsSection(static_cast<S>(path.section));
}

void FileFormatsAdapter::didSelect(ui::IndexPath path) {
  auto f = formatAt(path);
  if (!f) return;
  selectedFileFormatRelay.accept(*f);
  activeItemIds.insert(idOf(*f));
  // Sent after the id is stored, so a subscriber that asks formatOption already gets the row as
  // chosen.
  formatOptionSelectionSubject.accept({path, true});
}

void FileFormatsAdapter::didDeselect(ui::IndexPath path) {
  auto f = formatAt(path);
  if (!f) return;
  activeItemIds.erase(idOf(*f));
  formatOptionSelectionSubject.accept({path, false});
}

}  // namespace tavrine
