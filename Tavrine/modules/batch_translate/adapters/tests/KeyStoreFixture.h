/*
 * Gives each test its own embedded backend in a temporary directory, with a key reader and a
 * writer wired to it over one reference and one network queue. Tests build view models with value
 * and key, put them in with store, run the writer and look at the result through stored and
 * phrase, which read with the same reader the writer uses. The builders fill in a fixed author and
 * date, so fields changed by a write stand out.
 */
#pragma once
// Test support: a private document database with one project's keys, and
// builders of keys and values.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/AwaitSingle.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/modules/batch_translate/adapters/TranslationValueWriter.h"
#include "Tavrine/translations/keys/TranslationKeyDbModel.h"
#include "Tavrine/translations/keys/TranslationKeyDbProvider.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/translations/keys/TranslationValueDbModel.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/DocumentSnapshot.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/rx/Single.h"
#include "testsupport/TestSupport.h"

namespace tavrine::test {

inline KnownLanguage lang(const std::string& id) { return LanguageProviderImpl::shared().languageForStoredLocaleId(id); }

// The id follows from locale and plural form: value("fr", PluralForm::one, "") is found under
// "fr|~|one".
inline TranslationValueViewModel value(const std::string& localeId, PluralForm form, const std::string& phrase) {
  TranslationValueViewModel v;
  v.isBaseValue = false;
  v.localeId = localeId;
  v.language = lang(localeId);
  v.pluralForm = form;
  v.phrase = phrase;
  v.createdBy = "author";
  v.modifiedBy = "author";
  v.creationDate = platform::docdb::Timestamp(1600000000, 0);
  v.modifiedDate = platform::docdb::Timestamp(1600000000, 0);
  return v;
}

inline TranslationKeyViewModel key(const std::string& id, std::vector<TranslationValueViewModel> values,
                                   const std::string& projectId = "P") {
  TranslationKeyViewModel k;
  k.id = id;
  k.projectId = projectId;
  k.key = id;
  k.bucket = 3;
  k.createdBy = "author";
  k.modifiedBy = "author";
  k.creationDate = platform::docdb::Timestamp(1600000000, 0);
  k.modifiedDate = platform::docdb::Timestamp(1600000000, 0);
  // Filed under the value's own id, the one the writer looks up; of two values with the same id
  // the later one stays.
  for (auto& v : values) k.translationValues[v.id()] = v;
  return k;
}

using test::await;

// GoogleTest makes a new fixture object for each test, so no keys carry over from one to the next.
class KeyStoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto dir = makeTempDir("db");
    backend = platform::docdb::EmbeddedBackend::open(dir / "backend");
    ref = std::make_shared<FirestoreReference>(platform::docdb::Database::open({dir / "cache", backend}));
    // Points at a member of ref but shares ownership of the whole object, so the reference lives
    // as long as anyone holds projects.
    projects = std::shared_ptr<const TavrineDataReference>(ref, &ref->projectReference);
    keyReader = std::make_shared<TranslationKeyDbProvider>(networkQueue, projects, ref->batchWriteProvider, nullptr);
    // Built without logger and task reader: in fillBlanks mode only marks in the stored values
    // count as held. Tests that need more replace this writer.
    writer = std::make_shared<TranslationValueWriterImpl>(keyReader, projects, ref->batchWriteProvider, networkScheduler,
                                                          nullptr);
  }

  platform::docdb::DocumentReference document(const std::string& keyId, const std::string& projectId = "P") const {
    return projects->subDocument(ProjectSubCollection::translationKeys, projectId, keyId);
  }
  // Stores the key whole, as the key editor does.
  void store(const TranslationKeyViewModel& k) const {
    // Waits for the answer before returning, so the key is in place for the next step and the
    // callback's reference to this local stays valid.
    std::promise<void> done;
    document(k.id, k.projectId).setData(k.toDbModel().toDictionary(), false, [&](const platform::docdb::Status&) {
      done.set_value();
    });
    done.get_future().wait();
  }
  // Empty for a key that was never stored; a soft-deleted key still comes back as a record.
  std::optional<TranslationKeyDbModel> stored(const std::string& keyId, const std::string& projectId = "P") const {
    return await(keyReader->fetchKey(projectId, keyId));
  }
  // The two marker texts tell a missing key and a missing value apart from a phrase that is stored
  // empty.
  std::string phrase(const std::string& keyId, const std::string& valueId) const {
    auto record = stored(keyId);
    if (!record) return "<no key>";
    auto it = record->translations.find(valueId);
    return it == record->translations.end() ? "<no value>" : it->second.phrase;
  }

  // Must be declared before networkScheduler, which is made from it: members are initialized in
  // the order of declaration.
  std::shared_ptr<platform::rx::DispatchQueue> networkQueue = platform::rx::DispatchQueue::serial("io.tavrine.queue.network");
  platform::rx::SchedulerPtr networkScheduler = platform::rx::SerialDispatchQueueScheduler::make(networkQueue);
  std::shared_ptr<platform::docdb::EmbeddedBackend> backend;
  std::shared_ptr<FirestoreReference> ref;
  std::shared_ptr<const TavrineDataReference> projects;
  std::shared_ptr<TranslationKeyDbProvider> keyReader;
  std::shared_ptr<TranslationValueWriterImpl> writer;
};

}  // namespace tavrine::test
