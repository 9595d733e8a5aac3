/*
 * Implements the interfaces the adapters depend on with plain members that a test sets and reads.
 * Streams backed by a relay or subject replay their current value to a new subscriber, so a test
 * can set the state before binding and push changes afterwards. Organizations and Customers record
 * each request before they answer it, and can write to one shared log, which lets a test check the
 * order of calls across both. Their failure flags turn the answers into errors.
 */
#pragma once
// Stand-ins under the organisation adapters and screens in their tests: the
// user settings, a resolver that allows everything, organisations by user
// without a database, the payment customer and record ids, and a recorder of
// a stream's values.

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Tavrine/billing/payment/StripeCustomerIdProvider.h"
#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/organizations/OrganizationViewModel.h"
#include "Tavrine/scope/ListAdapterServices.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "platform/rx/BehaviorRelay.h"
#include "testsupport/RecordedValues.h"
#include "platform/rx/BehaviorSubject.h"

namespace tavrine::orgtest {

namespace rx = platform::rx;

// The default creator "x" differs from the default signed-in user "u1", so an organisation counts
// as the user's own only when a test passes "u1". Fields not set here keep the values of
// initEmpty().
OrganizationViewModel organization(const std::string& id, const std::string& name, const std::string& creator = "x") {
  auto o = OrganizationViewModel::initEmpty();
  o.id = id;
  o.name = name;
  o.createdBy = creator;
  return o;
}

// Email and phone default to empty, so a test names just the contact data that its case depends
// on.
UserViewModel user(const std::string& id, const std::string& email = "", const std::string& phone = "",
                   bool anonymous = false) {
  UserViewModel u;
  u.id = id;
  u.email = email;
  u.phoneNumber = phone;
  u.isAnonymous = anonymous;
  return u;
}

// Accepting a new value in one of the relays acts like a change of account, organisation or
// project and reaches current subscribers as well.
struct Settings : UserSettingsProvider {
  rx::BehaviorRelay<UserViewModel> signedIn{user("u1", "ann@example.com")};
  rx::BehaviorRelay<OrganizationViewModel> org{organization("o1", "Acme")};
  rx::BehaviorRelay<ProjectViewModel> project{ProjectViewModel{}};
  rx::Observable<UserViewModel> signedInUser() const override { return signedIn.asObservable(); }
  rx::Observable<OrganizationViewModel> selectedOrganization() const override { return org.asObservable(); }
  bool hasSelectedProject = true;  // a new account has none
  rx::Observable<ProjectViewModel> selectedProject() const override {
    // never() neither emits nor completes, so code that waits for a project stays waiting instead
    // of receiving an empty one.
    return hasSelectedProject ? project.asObservable() : rx::Observable<ProjectViewModel>::never();
  }
  rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    return rx::Observable<std::map<std::string, OrganizationViewModel>>::never();
  }
  rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId() const override {
    return rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::never();
  }
};

// Membership is ready from the start and each permission is granted, so form validity in these
// tests depends on the input alone.
struct Resolver : PermissionResolver {
  rx::BehaviorRelay<bool> ready{true};
  rx::Observable<bool> membershipReady() const override { return ready.asObservable(); }
  bool canReadInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  bool canWriteInOrg(EntityType, const std::string&) const override { return true; }
};

// Organisations by user and saves, without a database.
// Records saves in `log`, with the customer requests.
struct Organizations : BaseProvider2<OrganizationDbModel, OrganizationViewModel> {
  // The base gets null for three arguments and the immediate scheduler for the other; the
  // overrides below answer from the members instead.
  Organizations() : BaseProvider2(nullptr, rx::ImmediateScheduler::instance(), nullptr, nullptr) {}
  DataEntityType dataEntityType() const override { return DataEntityType::organization; }
  rx::Observable<ViewModels> convert(const DbModels&) const override { return rx::Observable<ViewModels>::never(); }
  std::optional<OrganizationDbModel> dbModel(const platform::docdb::DocumentSnapshot&,
                                             const DbQueryParams&) const override {
    return std::nullopt;
  }
  // The same subject answers for each user id; askedFor shows which ids were requested and how
  // often. It starts with an empty list, which a subscriber receives at once unless a test has
  // replaced it.
  rx::Observable<ViewModels> entityStreamUserId(const std::string& userId) override {
    askedFor.push_back(userId);
    return ofUser.asObservable();
  }
  // The attempt is logged and kept before failSaves is looked at, so a failed save still adds to
  // `saved`; its size counts attempts, not successes.
  rx::Single<OrganizationViewModel> save(const OrganizationViewModel& o) override {
    log->push_back("save " + o.name);
    saved.push_back(o);
    if (failSaves) return rx::Single<OrganizationViewModel>::error(std::make_exception_ptr(std::runtime_error("no")));
    return rx::Single<OrganizationViewModel>::just(o);
  }
  rx::BehaviorSubject<ViewModels> ofUser{ViewModels{}};
  std::vector<std::string> askedFor;
  std::vector<OrganizationViewModel> saved;
  bool failSaves = false;
  // Held by shared pointer so that Customers can append to the same vector.
  std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
};

struct Customers : StripeCustomerIdProvider {
  explicit Customers(std::shared_ptr<std::vector<std::string>> log) : log(std::move(log)) {}
  // Logs the name and customer id as they stand at the time of the request, also when it fails.
  // Name "Acme" with id "cus_9" gives "customer Acme cus_9"; an empty id leaves a trailing space.
  rx::Single<std::string> customerId(const OrganizationViewModel& o, const std::optional<BillingAddressViewModel>&) override {
    log->push_back("customer " + o.name + " " + o.stripeCustomerId);
    if (fail) return rx::Single<std::string>::error(std::make_exception_ptr(std::runtime_error("offline")));
    return rx::Single<std::string>::just(answer);
  }
  std::shared_ptr<std::vector<std::string>> log;
  std::string answer = "cus_1";
  bool fail = false;
};

struct Ids : EntityIdGenerator {
  int next = 0;
  // Counts up before use: the first id is "org1", the second "org2", so a test can tell how many
  // were handed out.
  std::string newDocumentId() override { return "org" + std::to_string(++next); }
};


using test::Recorded;

}  // namespace tavrine::orgtest
