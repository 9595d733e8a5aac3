#pragma once
// The glossary terms of an organisation: organizations/{orgId}/terms. Read
// by organisation only; published sorted by name, deleted ones left out,
// translation languages resolved with the language provider.
// Threads as BaseProvider2 (its streams run on networkScheduler); what it adds is
// fixed at construction.

#include <memory>
#include <vector>

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/key/metadata/TermViewModel.h"

namespace tavrine {

class LanguageProvider;

class TermProvider2 : public BaseProvider2<TermDbModel, TermViewModel> {
 public:
  TermProvider2(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                std::shared_ptr<const TavrineDataReference> reference, std::shared_ptr<RemoteSync> remoteSync,
                std::shared_ptr<const LanguageProvider> languageProvider, Clock clock = {});
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override { return DataEntityType::term; }
  OptionalQuery queryOrgId(const std::string& orgId, const ModifiedAfter& modifiedAfter) const override;
  // "orgId" from the query and "id" from the document, whatever is stored.
  std::optional<TermDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                     const DbQueryParams& params) const override;
  // Stable, by name ignoring case.
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::docdb::CollectionReference collectionReference(const TermViewModel& term) const override;

  platform::rx::Observable<ViewModels> entityStreamForTerms(const std::string& orgId) {
    return entityStreamOrgId(orgId);
  }

  // Saves a term edited in a project whose languages are `editedLocaleIds`:
  // the stored translations of every other language are kept (read from the
  // database first, the server when it answers, else the local cache), so
  // an edit in one project never deletes another project's translations.
  // Succeeds with the term as written. When the stored term cannot be read
  // at all (a term this machine has never seen), the term is written as given.
  platform::rx::Single<TermViewModel> saveKeepingOtherLanguages(const TermViewModel& term,
                                                                std::vector<std::string> editedLocaleIds);

  const std::shared_ptr<const LanguageProvider> languageProvider;
};

}  // namespace tavrine
