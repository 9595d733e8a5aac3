/*
 * Stands in for the exporter, the filter and the user settings of an export run, with answers that
 * a test presets through public fields. The exporter copies what it is configured with into fields
 * for comparison, then returns a preset result or rethrows a preset exception. The settings
 * deliver the project from a relay that a test can change during the run. The project and template
 * builders overlap only in part: both have "en" and "de", "fr" is in the project alone and "it" in
 * the template alone.
 */
#pragma once
// Test doubles of an export run: an exporter that records what it is asked
// and writes a small archive, a filter that passes the keys whose id starts
// with "in", the selected project as a relay, and a project and template.
// Tests only.

#include <filesystem>
#include <fstream>
#include <map>

#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/export/exporter/MasterFileExporter.h"
#include "Tavrine/export/generators/ExportTestSupport.h"
#include "Tavrine/export/templates/ExportTemplateViewModel.h"
#include "Tavrine/scope/ListAdapterServices.h"
#include "platform/rx/BehaviorRelay.h"

namespace tavrine::exporttest {

namespace rx = platform::rx;
using test::exportKey;
using test::exportLanguage;

// Records what the adapter asks; results and failures are set by the test.
class FakeExporter : public MasterFileExporter {
 public:
  // Each call replaces what the last one recorded and raises configureCount, so a test sees the
  // latest input and how often it was asked. Keys and languages are reduced to ids, and the file
  // specs are not recorded.
  void configure(ProjectViewModel project, std::vector<TranslationKeyViewModel> keys, std::vector<KnownLanguage> languages,
                 SupportedExportFile format, ExportFileSpecsViewModel, ExportFileDeliveryViewModel delivery) override {
    configuredDelivery = delivery;
    configuredProject = project.id;
    configuredKeys.clear();
    for (const auto& k : keys) configuredKeys.push_back(k.id);
    configuredLanguages.clear();
    for (const auto& l : languages) configuredLanguages.push_back(l.localeId);
    configuredFormat = format;
    ++configureCount;
  }
  std::unique_ptr<ExportProgress> makeExportProgress() const override {
    auto p = std::make_unique<ExportProgress>();
    // A fixed total keeps fractions predictable: one unit of 4 is a quarter.
    p->totalUnitCount = 4;
    return p;
  }
  ZipFileExportResult exportZipArchivedTextFiles(const std::filesystem::path& folder, ExportProgress*) const override {
    // Thrown before anything is recorded, so a failed call leaves zipFolders unchanged and writes
    // no archive.
    if (failure) std::rethrow_exception(failure);
    zipFolders.push_back(folder);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the path is returned. The folder must exist, since ofstream creates none. Without
    // writesArchive the path is returned all the same.
    if (writesArchive) std::ofstream(folder / "tavrine.zip", std::ios::binary) << "PK";
    return {(folder / "tavrine.zip").string(), {}};
  }
  EditableTextExportResult exportEditableTextToFileSystem(ExportProgress*) const override {
    if (failure) std::rethrow_exception(failure);
    ++textExports;
    return textResult;
  }
  LocalizableContentExportResult exportLocalizableContent(ExportProgress&) const override {
    if (failure) std::rethrow_exception(failure);
    ++assetExports;
    return assetResult;
  }

  std::string configuredProject;
  std::vector<std::string> configuredKeys, configuredLanguages;
  SupportedExportFile configuredFormat = SupportedExportFile::unsupported;
  int configureCount = 0;
  ExportFileDeliveryViewModel configuredDelivery;
  // Null means success. The three export methods share it; configure and makeExportProgress ignore
  // it.
  std::exception_ptr failure;
  EditableTextExportResult textResult;
  LocalizableContentExportResult assetResult;
  // Mutable because the export methods that record here are const.
  mutable std::vector<std::filesystem::path> zipFolders;
  mutable int textExports = 0, assetExports = 0;
  bool writesArchive = false;  // a small file into the given folder
};

// Passes the keys whose id starts with "in".
class PrefixFilter : public FilterApplicator {
 public:
  bool keyMatchesFilter(const TranslationKeyViewModel& key, const FilterViewModel&,
                        const std::vector<MilestoneViewModel>&, const ProjectViewModel&) const override {
    // Searching backwards from position 0 can match only at the start: "intro" passes, while
    // "main" fails although it contains "in".
    return key.id.rfind("in", 0) == 0;
  }
  // The pointers refer to elements of the caller's vector and keep its order; they hold only while
  // that vector is alive and unchanged.
  std::vector<const TranslationKeyViewModel*> keysMatchingFilter(const std::vector<TranslationKeyViewModel>& keys,
                                                                 const FilterViewModel& f,
                                                                 const std::vector<MilestoneViewModel>& m,
                                                                 const ProjectViewModel& p) const override {
    std::vector<const TranslationKeyViewModel*> out;
    for (const auto& k : keys) {
      if (keyMatchesFilter(k, f, m, p)) out.push_back(&k);
    }
    return out;
  }
  std::vector<TranslationValueViewModel> valuesInScope(const TranslationKeyViewModel&, const FilterViewModel&,
                                                       const ProjectViewModel&, bool) const override {
    return {};
  }
};

// Streams made with never() neither emit nor complete, so code that waits for the user or an
// organization gets nothing.
class FakeSettings : public UserSettingsProvider {
 public:
  rx::Observable<UserViewModel> signedInUser() const override { return rx::Observable<UserViewModel>::never(); }
  rx::Observable<OrganizationViewModel> selectedOrganization() const override {
    return rx::Observable<OrganizationViewModel>::never();
  }
  rx::Observable<ProjectViewModel> selectedProject() const override { return project.asObservable(); }
  rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    return rx::Observable<std::map<std::string, OrganizationViewModel>>::never();
  }
  rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId() const override {
    return rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::never();
  }
  // A new subscriber receives the current value at once, which is an empty project until a test
  // sets one.
  rx::BehaviorRelay<ProjectViewModel> project{ProjectViewModel{}};
};

inline ProjectViewModel project(const std::string& id, ProjectKeyType keyType = ProjectKeyType::editableText) {
  ProjectViewModel p;
  p.id = id;
  p.name = "Game";
  p.keyType = keyType;
  p.baseLanguage = exportLanguage("en");
  p.additionalLanguages = {exportLanguage("de"), exportLanguage("fr")};
  return p;
}

inline ExportTemplateViewModel exportTemplate(ExportFileDelivery delivery, std::string path = "") {
  auto t = ExportTemplateViewModel::initEmpty();
  t.id = "t1";
  t.projectId = "p1";
  t.fileFormat = SupportedExportFile::json;
  t.languages = {exportLanguage("en"), exportLanguage("de"), exportLanguage("it")};  // no Italian in the project
  t.fileDeliveryOptions = {delivery, std::move(path), std::nullopt};
  return t;
}

}  // namespace tavrine::exporttest
