#pragma once
// The pieces the factory's and the wirings' record providers are made of
// (DIFactory.cpp): the one reference object, other clients' arrivals, the
// process's language list and the signed-in user.

#include <functional>
#include <memory>

#include "Tavrine/data/FirestoreReference.h"
#include "platform/docdb/CollectionReference.h"
#include "platform/rx/Observable.h"

namespace platform::docdb {
class Database;
}

namespace tavrine {

class LanguageProvider;
struct AccountServices;
struct UserViewModel;

namespace provider_parts {

// Every provider reads through the one reference object the factory holds.
template <class Reference>
std::shared_ptr<const TavrineDataReference> referenceOf(const std::shared_ptr<FirestoreReference>& root,
                                                        const Reference& member) {
  return std::shared_ptr<const TavrineDataReference>(root, &member);
}

// Sends true each time other clients' writes to `collection` arrive.
std::function<platform::rx::Observable<bool>()> arrivalsIn(std::weak_ptr<platform::docdb::Database> weak,
                                                           platform::docdb::CollectionReference collection);

// The language list lives for the process; the pointer owns nothing.
std::shared_ptr<const LanguageProvider> unownedLanguages(const LanguageProvider& languages);

// The signed-in user the account's settings publish; never one without settings.
platform::rx::Observable<UserViewModel> signedInUserOf(const AccountServices& account);

}  // namespace provider_parts
}  // namespace tavrine
