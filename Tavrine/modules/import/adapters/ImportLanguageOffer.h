#pragma once
// The languages dropped files hold texts in that the current project lacks,
// and adding them to the project, so that the import screen can offer it
// before importing instead of leaving those texts out.

#include <functional>
#include <memory>
#include <vector>

#include "Tavrine/import/model/ImportFileViewModel.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Single.h"

namespace tavrine {

class ImportLanguageOffer {
 public:
  virtual ~ImportLanguageOffer() = default;
  // Read on the generic scheduler; empty when every text has its language.
  virtual std::vector<KnownLanguage> missingLanguages(const std::vector<ImportFileViewModel>& files) const = 0;
  // Adds the languages to the current project; delivers once it is saved.
  virtual platform::rx::Single<bool> addLanguages(const std::vector<KnownLanguage>& languages) = 0;
};

// Over the current project (its latest value) and a save of the project:
// string catalogs and string tables' CSV files are the files that hold
// several languages' texts.
class CurrentProjectLanguageOffer : public ImportLanguageOffer {
 public:
  using CurrentProject = std::function<std::optional<ProjectViewModel>()>;
  using SaveProject = std::function<platform::rx::Single<bool>(const ProjectViewModel&)>;
  CurrentProjectLanguageOffer(CurrentProject current, SaveProject save)
      : current_(std::move(current)), save_(std::move(save)) {}

  std::vector<KnownLanguage> missingLanguages(const std::vector<ImportFileViewModel>& files) const override;
  platform::rx::Single<bool> addLanguages(const std::vector<KnownLanguage>& languages) override;

 private:
  CurrentProject current_;
  SaveProject save_;
};

}  // namespace tavrine
