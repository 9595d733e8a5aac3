#pragma once
// The import's wiring, one for the factory (DIFactory::imports()): the import
// screen with its results, file-type and options sheets, and the importers
// behind them (ImportScreenBuilders.cpp). Every call builds new objects over
// the factory's long-lived members.

#include <memory>

namespace tavrine {

class DIFactory;
class FileLanguageAnalyzer;
class FileTypeSelectionViewController;
class ImportAdapter;
class ImportOptionsAdapter;
class ImportOptionsViewController;
class ImportResultsAdapter;
class ImportResultsViewController;
class ImportViewController;
class ImportWriteGate;
class MasterFileImporter;

class ImportWiring final {
 public:
  std::shared_ptr<ImportViewController> makeImportViewController() const;
  std::shared_ptr<ImportAdapter> makeImportAdapter() const;
  std::shared_ptr<ImportResultsViewController> makeImportResultsViewController() const;
  std::shared_ptr<ImportResultsAdapter> makeImportResultsAdapter() const;
  std::shared_ptr<FileTypeSelectionViewController> makeFileTypeSelectionViewController() const;
  std::shared_ptr<ImportOptionsViewController> makeImportOptionsViewController() const;
  std::shared_ptr<ImportOptionsAdapter> makeImportOptionsAdapter() const;
  // Its format importers are new; its writes wait for the gate when one is given.
  std::shared_ptr<MasterFileImporter> makeMasterFileImporter(std::shared_ptr<ImportWriteGate> gate = nullptr) const;
  std::shared_ptr<FileLanguageAnalyzer> makeFileLanguageAnalyzer() const;

 private:
  friend class DIFactory;
  explicit ImportWiring(const DIFactory& factory) : factory_(factory) {}

  const DIFactory& factory_;
};

}  // namespace tavrine
