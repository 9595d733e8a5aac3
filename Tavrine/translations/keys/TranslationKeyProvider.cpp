/*
 * Presets the shared provider's behaviour and adds a delete that either marks a key or removes its
 * document.
 */
#include "Tavrine/translations/keys/TranslationKeyProvider.h"

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/translations/keys/KeyIdRules.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/rx/ops/Scheduling.h"

namespace tavrine {

namespace rx = platform::rx;

// Without a quiet time, context changes are not throttled; with an overlap of 0, the delta's bound
// is the stored sync date itself.
TranslationKeyProvider::TranslationKeyProvider(Dependencies dependencies)
    : TranslationKeyProvider2(std::move(dependencies), Behaviour{std::nullopt, 0, true, true}) {}

rx::Single<TranslationKeyViewModel> TranslationKeyProvider::deleteKey(const TranslationKeyViewModel& key, bool permanently) {
  if (!permanently) return update(key);
  // update() checks the name itself, so this covers the permanent path.
  if (auto reason = unstorableKeyNameReason(key.id)) {
    return rx::Single<TranslationKeyViewModel>::error(
        std::make_exception_ptr(TavrineError::cannotDeleteTranslationKey(*reason)));
  }
  // Captured instead of this, so a later subscription still works once the provider is gone.
  auto reference = dependencies().reference;
  return rx::Single<TranslationKeyViewModel>::create([reference, key](rx::SingleObserver<TranslationKeyViewModel> observer) {
           reference->subDocument(ProjectSubCollection::translationKeys, key.projectId, key.id).deleteDocument();
           observer.onSuccess(key);
           return rx::Disposable();
         })
      .subscribeOn(dependencies().networkScheduler);
}

}  // namespace tavrine
