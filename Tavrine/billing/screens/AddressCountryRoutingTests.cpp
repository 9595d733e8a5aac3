// The address form's country requests routed to the built-in or the module's picker.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "CountryDatabase/CountryProvider.h"
#include "CountryDatabase/picker/CountryPicker.h"
#include "Tavrine/billing/adapters/CreateAddressTestSupport.h"
#include "Tavrine/billing/screens/BillingAddressScreens.h"
#include "platform/rx/PublishSubject.h"

namespace tavrine {
namespace {

using namespace address_form_testing;

TEST_F(AddressFormTest, RoutedRequestsWaitForTheFlagAndThePickedCountryReachesTheForm) {
  // A publish subject replays nothing, so the first request finds the flag silent until onNext
  // below.
  rx::PublishSubject<bool> flag;
  std::vector<std::shared_ptr<countries::CountryPicker>> modulePickers;
  // Keeps the answer callback instead of calling it, so the test decides when a country comes
  // back.
  std::vector<std::function<void(const std::vector<TavrineCountry>&)>> builtInAnswers;
  AddressCountryPickers pickers;
  pickers.openBuiltIn = [&](const CountrySelectionConfig&, std::function<void(const std::vector<TavrineCountry>&)> done) {
    builtInAnswers.push_back(std::move(done));
  };
  pickers.presentModulePicker = [&](std::shared_ptr<countries::CountryPicker> p) { modulePickers.push_back(std::move(p)); };
  auto provider = std::make_shared<countries::CountryProviderImpl>();
  pickers.moduleProvider = provider;
  pickers.useModulePicker = flag.asObservable();
  rx::DisposeBag bag;
  routeCountryRequests(form, pickers, generic, bag);

  form->didTapOnDropdown(DropdownIntent::selectCountry);
  run();
  EXPECT_TRUE(modulePickers.empty());  // waits for the flag
  EXPECT_TRUE(builtInAnswers.empty());
  flag.onNext(true);
  run();
  ASSERT_EQ(modulePickers.size(), 1u);
  const auto& configuration = modulePickers[0]->pickerConfiguration;
  EXPECT_FALSE(configuration.canMultiSelect);
  EXPECT_TRUE(configuration.dismissAfterFirstSelection);
  EXPECT_EQ(configuration.buttonDisplayOption, countries::ToolbarButtonsDisplayOption::displayCancelButtonOnly);
  // The country comes in through the module's own type, found by its two-letter code, and the form
  // must end up with the matching three-letter code.
  modulePickers[0]->delegate->didFinishCountrySelection({provider->countryWithAlpha2Code("CA")});
  run();
  EXPECT_EQ(form->fields().country->alpha3Code, "CAN");

  flag.onNext(false);
  run();
  EXPECT_TRUE(builtInAnswers.empty());  // a flag change opens nothing by itself
  form->didTapOnDropdown(DropdownIntent::selectCountry);
  run();
  ASSERT_EQ(builtInAnswers.size(), 1u);
  // Still one: the request after the change went to the built-in picker alone.
  EXPECT_EQ(modulePickers.size(), 1u);
  // A later pick replaces the earlier one, though it comes from the other picker.
  builtInAnswers[0]({table()->country("DEU")});
  run();
  EXPECT_EQ(form->fields().country->alpha3Code, "DEU");

  // Without a flag the built-in picker serves every request.
  AddressCountryPickers builtInOnly = pickers;
  // The copy keeps the module's provider and presenter, so the missing flag alone decides here.
  // Its openers capture the same vectors by reference, so the counts go on from the steps above.
  builtInOnly.useModulePicker.reset();
  auto other = make(TavrineCountry::unknownCountry());
  other->bindForm();
  routeCountryRequests(other, builtInOnly, generic, bag);
  other->didTapOnDropdown(DropdownIntent::selectCountry);
  run();
  // One request from the first form and one from this form make two.
  EXPECT_EQ(builtInAnswers.size(), 2u);
}

}  // namespace
}  // namespace tavrine
