#pragma once
// The issues list of a finished export: one row per file whose export failed
// (text projects) or per key with a document that failed (asset projects),
// each with the message of every failed part. Read-only; the run screen fills
// it before showing it. Qt-free; the screen renders `rows()`. A list adapter
// over the placeholder records: it reads none of its own.

#include <string>
#include <variant>
#include <vector>

#include "Tavrine/data/DummyDbModel.h"
#include "Tavrine/export/model/ExportResults.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/scope/BaseViewAdapter2.h"
#include "Tavrine/ui_kit/lists/ListSections.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

namespace tavrine {

using ExportIssueItem = std::variant<KeyWithExportResults, ExportFileAndItsResult>;

struct ExportIssueRow {
  std::string title;
  std::vector<std::string> lines;
  friend bool operator==(const ExportIssueRow&, const ExportIssueRow&) = default;
};

class ExportErrorsAdapter : public BaseViewAdapter2<DummyDbModel, DummyViewModel, ExportErrorsSection> {
 public:
  ExportErrorsAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                      std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                      std::shared_ptr<PermissionResolver> permissionResolver,
                      std::shared_ptr<BaseProvider2<DummyDbModel, DummyViewModel>> placeholderProvider);
  // Out of line, so that only the .cpp compiles the generic base.
  ~ExportErrorsAdapter() override;

  std::vector<KeyWithExportResults> keysWithExportResults;
  std::optional<EditableTextExportResult> editableTextExportResult;
  ProjectKeyType keyType = ProjectKeyType::editableText;

  // The keys with issues in list order, or the failed files of the text result.
  std::vector<ExportIssueItem> sectionItems() const;
  static ExportIssueRow rowForKey(const KeyWithExportResults& key);
  static ExportIssueRow rowForFile(const ExportFileAndItsResult& file);
  std::vector<ExportIssueRow> rows() const;
};

}  // namespace tavrine
