#pragma once
// The sort choice as its readers want it, apart from UserSettingsProvider.h so
// that the provider's many includers do not compile the stream operators.

#include "Tavrine/preferences/UserSettingsProvider.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

// The provider's subject tells only of choices saved from now on: the stored
// one (or the default) comes first, and a choice saved again is told once.
template <typename Types>
platform::rx::Observable<typename Types::SortAndOrder> sortingPreference(const UserSettingsProviderImpl<Types>& settings) {
  return settings.observableSortingPreference.asObservable()
      .startWith(settings.sortAndOrder().value_or(Types::defaultSortAndOrder()))
      .distinctUntilChanged();
}

}  // namespace tavrine
