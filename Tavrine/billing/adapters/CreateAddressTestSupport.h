#pragma once
// The address form's test fixture: a signed-in user in one organisation, every
// permission, counted ids, the built-in country table, and the form on test
// schedulers with its saves and deletions collected.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Tavrine/billing/adapters/CreateAddressAdapter.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/TestScheduler.h"

namespace tavrine::address_form_testing {

namespace rx = platform::rx;
namespace ui = platform::ui;
namespace docdb = platform::docdb;
using S = CreateAddressSection;
using A = CreateAddressAdapter;

struct Settings : UserSettingsProvider {
  rx::BehaviorRelay<UserViewModel> signedIn{[] {
    UserViewModel u;
    u.id = "u1";
    return u;
  }()};
  rx::BehaviorRelay<OrganizationViewModel> org{[] {
    OrganizationViewModel o;
    o.id = "o1";
    return o;
  }()};
  rx::BehaviorRelay<ProjectViewModel> selected{ProjectViewModel{}};
  rx::Observable<UserViewModel> signedInUser() const override { return signedIn.asObservable(); }
  rx::Observable<OrganizationViewModel> selectedOrganization() const override { return org.asObservable(); }
  rx::Observable<ProjectViewModel> selectedProject() const override { return selected.asObservable(); }
  rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    // Completes without a value, so code waiting for organisations by id gets none here.
    return rx::Observable<std::map<std::string, OrganizationViewModel>>::empty();
  }
  rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId() const override {
    return rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::empty();
  }
};

struct Resolver : PermissionResolver {
  rx::BehaviorRelay<bool> ready{true};
  rx::Observable<bool> membershipReady() const override { return ready.asObservable(); }
  bool canReadInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  bool canWriteInOrg(EntityType, const std::string&) const override { return true; }
};

// Counts up before use, so the first id is "gen1". Forms made by one fixture share the counter.
struct CountingIds : EntityIdGenerator {
  int next = 0;
  std::string newDocumentId() override { return "gen" + std::to_string(++next); }
};

inline std::shared_ptr<const LegacyCountryProvider> table() {
  // The table is a shared object that this pointer doesn't own, hence the deleter that does
  // nothing; a normal one would try to free it.
  return std::shared_ptr<const LegacyCountryProvider>(&LegacyCountryProviderImpl::shared(),
                                                      [](const LegacyCountryProvider*) {});
}

// The code doubles as both names, and the order of the labels sets the order of the form's rows.
inline TavrineCountry withLabels(std::string alpha3, std::vector<std::string> labels) {
  TavrineCountry c;
  c.alpha3Code = alpha3;
  c.englishName = alpha3;
  c.localizedName = alpha3;
  c.addressLabels = std::move(labels);
  return c;
}

inline const TavrineCountry& withProvince() {
  static const TavrineCountry c = withLabels("PRV", {"street1", "street2", "city", "province", "postalCode", "country"});
  return c;
}

// Members are initialised in the order they are declared, and form's initialiser calls make(),
// which reads the schedulers, settings and ids. Those must stay above it.
struct AddressFormTest : ::testing::Test {
  std::shared_ptr<rx::TestScheduler> generic = rx::TestScheduler::make();
  std::shared_ptr<rx::TestScheduler> network = rx::TestScheduler::make();
  // Runs before the members are destroyed, so queued work is dropped while the form and its
  // services still exist.
  ~AddressFormTest() override {
    generic->discardPending();
    network->discardPending();
  }
  std::shared_ptr<Settings> settings = std::make_shared<Settings>();
  std::shared_ptr<CountingIds> ids = std::make_shared<CountingIds>();
  std::shared_ptr<A> form = make(TavrineCountry::unknownCountry());
  std::vector<BillingAddressViewModel> saved, deleted;

  std::shared_ptr<A> make(TavrineCountry localeCountry) {
    return std::make_shared<A>(generic, network, std::make_shared<Resolver>(), settings, ids, table(),
                               std::move(localeCountry));
  }
  void SetUp() override {
    // A publish relay doesn't replay, so the subscription must be in place before a test saves.
    form->didIndicateToSaveAddress.asObservable().subscribe(
        [this](const BillingAddressViewModel& a) { saved.push_back(a); });
    form->didIndicateToDeleteAddress.asObservable().subscribe(
        [this](const BillingAddressViewModel& a) { deleted.push_back(a); });
    form->bindForm();
    run();
  }
  // Work on one scheduler can queue work on the other, so a single pass isn't enough: a chain from
  // generic back to network is picked up in the next round.
  void run() {
    for (int i = 0; i < 4; ++i) {
      network->start();
      generic->start();
    }
  }
  // Returns copies, which stay unchanged when the form's rows change later. Each row of the
  // section must be a text row, as the result of the cast is dereferenced unchecked.
  std::vector<TextEntryViewModel> lines() {
    std::vector<TextEntryViewModel> out;
    for (const auto& row : form->items(S::addressForm)) out.push_back(*row.as<TextEntryViewModel>());
    return out;
  }
  // Fills just what validity needs: country, label, first line and e-mail. City, province and
  // postal code stay as they were.
  void fillValid() {
    form->applySelectedCountries({withProvince()});
    form->didChangeText("Head office", A::labelIdentifier);
    form->didChangeText("1 Main Street", A::addressLine1Identifier);
    form->didChangeText("billing@example.com", A::emailIdentifier);
  }
  bool valid() const { return form->validFormRelay().value().isFormValid; }
};

}  // namespace tavrine::address_form_testing
