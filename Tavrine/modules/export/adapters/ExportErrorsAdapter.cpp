/*
 * Turns the outcome of a finished export into display rows. sectionItems() picks the failures from
 * one of two sources, chosen by keyType, and rows() maps them through rowForKey or rowForFile,
 * then appends what text files had to leave out. The public fields are the whole input, and
 * nothing is cached, so a call to rows() reflects what they hold at that moment.
 */
#include "Tavrine/modules/export/adapters/ExportErrorsAdapter.h"

#include "platform/strings/Strings.h"

namespace tavrine {

ExportErrorsAdapter::ExportErrorsAdapter(platform::rx::SchedulerPtr genericScheduler,
                                         platform::rx::SchedulerPtr networkScheduler,
                                         std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                         std::shared_ptr<PermissionResolver> permissionResolver,
                                         std::shared_ptr<BaseProvider2<DummyDbModel, DummyViewModel>> placeholder)
    : BaseViewAdapter2(std::move(genericScheduler), std::move(networkScheduler), std::move(placeholder),
                       std::move(userSettingsProvider), std::move(permissionResolver)) {}

ExportErrorsAdapter::~ExportErrorsAdapter() = default;

std::vector<ExportIssueItem> ExportErrorsAdapter::sectionItems() const {
  std::vector<ExportIssueItem> items;
  // Asset projects look only at the keys, even if a text result is also set. Other projects look
  // only at the text result, and without one the list stays empty.
  if (keyType == ProjectKeyType::localizableAssets) {
    for (const auto& key : keysWithExportResults) {
      if (key.hasIssues) items.emplace_back(key);
    }
  } else if (editableTextExportResult) {
    for (const auto& file : filesWithIssues(*editableTextExportResult)) items.emplace_back(file);
  }
  return items;
}

ExportIssueRow ExportErrorsAdapter::rowForKey(const KeyWithExportResults& key) {
  ExportIssueRow row{key.key.id, {}};
  for (const auto& [localeId, result] : key.exportResults) {
    // Successful locales are skipped: with "de" failed and "en" successful, the row gets one line,
    // starting with "de: ".
    if (result != SingleContentExportResult::success) row.lines.push_back(localeId + ": " + name(result));
  }
  return row;
}

ExportIssueRow ExportErrorsAdapter::rowForFile(const ExportFileAndItsResult& file) {
  // The plain path, spaces and all: the file's address is never percent-encoded here.
  return {platform::strings::localized("title_file_name") + ": " + file.targetLanguage.localizedNameAndIdentifier,
          {name(file.exportResult) + " @ " + file.fileUrl}};
}

std::vector<ExportIssueRow> ExportErrorsAdapter::rows() const {
  std::vector<ExportIssueRow> out;
  for (const auto& item : sectionItems()) {
    out.push_back(std::visit(
        [](const auto& value) {
          // The branch is chosen at compile time, because value has a different type for each
          // alternative and the other call would not compile. Both branches return an
          // ExportIssueRow, as std::visit needs a single result type.
          if constexpr (std::is_same_v<std::decay_t<decltype(value)>, KeyWithExportResults>) {
            return rowForKey(value);
          } else {
            return rowForFile(value);
          }
        },
        item));
  }
  // Entries a file could not hold; the rest of each file was written.
  if (keyType != ProjectKeyType::localizableAssets && editableTextExportResult) {
    // These rows are not among sectionItems(), so rows() can be longer than that list and its
    // indexes match only at the front.
    for (const auto& entry : editableTextExportResult->leftOutEntries) out.push_back({platform::strings::localized("title_left_out_of_the_file"), {entry}});
    // Keys no file took, each by its name and why.
    for (const auto& key : editableTextExportResult->keysLeftOut) out.push_back({key.keyName, {key.reason}});
  }
  return out;
}

}  // namespace tavrine
