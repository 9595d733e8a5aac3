/*
 * Drives the forms that create and edit platforms and features, and checks the rows they offer and
 * the payloads they emit. The SettingsForms fixture builds each form with test doubles and an
 * immediate scheduler, then collects the payloads of the save and delete relays in two vectors. A
 * test configures a form, acts on it as a user would, and reads the entity back out of the latest
 * payload. Scope and permissions are shared with the form, so a test changes them before it builds
 * one.
 */
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/settings/adapters/CreateFeatureAdapter.h"
#include "Tavrine/settings/adapters/CreatePlatformAdapter.h"
#include "Tavrine/settings/SettingsTestSupport.h"
#include "Tavrine/shared/TextUtils.h"
#include "Tavrine/shared/UrlToUIImageConverter.h"

namespace tavrine {
namespace settings_adapters_tests {

namespace rx = platform::rx;
using test::Recorded;

// Offers Android and then iOS on every call, whatever ids already exist. A test can therefore rely
// on the order, and any card missing from the form's offer was taken out by the form itself.
struct Prebuilt : PrebuiltPlatformProvider {
  // Holds the ids passed with the latest call only. It is mutable because the overridden method is
  // const.
  mutable std::set<std::string> askedWithout;
  std::vector<PlatformViewModel> prebuiltPlatforms(const std::set<std::string>& existingIds, const PlatformViewModel&,
                                                   const std::string& projectId, const std::string&) const override {
    askedWithout = existingIds;
    std::vector<PlatformViewModel> out;
    for (auto c : {PrebuiltPlatform::android, PrebuiltPlatform::ios}) {
      auto p = PlatformViewModel::makeEmpty();
      p.id = std::string(prebuiltPlatformId(c));
      p.name = std::string(prebuiltPlatformName(c));
      p.projectId = projectId;
      out.push_back(p);
    }
    return out;
  }
};

// Refuses every file, so a test can pick a path that need not exist and still reach the form's
// error branch.
struct NoImage : UrlToUIImageConverter {
  std::optional<platform::images::RgbaImage> convert(const std::filesystem::path&, ImportableImageUti) const override {
    return std::nullopt;
  }
};

// Returns a copy of the first entity in a payload. The payload must hold at least one, and of the
// type asked for.
template <class Entity>
Entity entityOf(const EntityPayload& payload) {
  return *payload.data.front().as<Entity>();
}

class SettingsForms : public ::testing::Test {
 protected:
  // Sets ICU's process-wide default locale, so that results which depend on it do not vary with
  // the machine. The country order expected below is that of English names: France comes before
  // Germany, whereas in German Deutschland would come before Frankreich.
  SettingsForms() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  template <class Adapter>
  void record(Adapter& a) {
    // Pins the branch that is not for the Mac, whatever platform the tests run on.
    a.runningInMac = false;
    // Both relays are subscribed before bindForm, so that a payload sent during binding would be
    // recorded too. The lambdas write into the fixture, which outlives the forms held as locals in
    // the test bodies.
    a.entityModificationRelay.asObservable().subscribe([this](const EntityPayload& p) { saved.push_back(p); });
    a.didIndicateToDeleteEntityRelay.asObservable().subscribe([this](const EntityPayload& p) { deleted.push_back(p); });
    a.bindForm();
  }
  std::shared_ptr<CreatePlatformAdapter> platformForm() {
    CreatePlatformAdapter::Services s;
    s.urlToUiImageConverter = std::make_shared<NoImage>();
    s.urlPathEncoder = std::make_shared<UrlPathEncoderImpl>(std::make_shared<TextUtilsImpl>());
    s.prebuiltPlatformProvider = prebuilt;
    // The icon is drawn in memory, so the tests need no image resource.
    s.defaultIcon = [] {
      QImage image(4, 4, QImage::Format_RGBA8888);
      image.fill(Qt::red);
      return image;
    };
    auto a = std::make_shared<CreatePlatformAdapter>(now, now, permissions, scope, std::make_shared<test::FixedIds>(), s);
    record(*a);
    return a;
  }
  std::shared_ptr<CreateFeatureAdapter> featureForm() {
    auto a = std::make_shared<CreateFeatureAdapter>(now, now, permissions, scope, std::make_shared<test::FixedIds>(),
                                                    LegacyCountryProviderImpl::shared());
    record(*a);
    return a;
  }
  static const TavrineCountry& country(const std::string& alpha2) {
    return LegacyCountryProviderImpl::shared().countryByAlpha2(alpha2);
  }

  // Runs work at once on the calling thread, which lets a test check a result right after the call
  // that causes it, without waiting.
  rx::SchedulerPtr now = rx::ImmediateScheduler::instance();
  // GoogleTest builds a new fixture for each test, so a changed project or permission does not
  // carry over to the next one.
  std::shared_ptr<test::SettingsScope> scope = std::make_shared<test::SettingsScope>();
  std::shared_ptr<test::SettingsPermissions> permissions = std::make_shared<test::SettingsPermissions>();
  std::shared_ptr<Prebuilt> prebuilt = std::make_shared<Prebuilt>();
  std::vector<EntityPayload> saved, deleted;
};

using PS = CreatePlatformSection;

TEST_F(SettingsForms, NewPlatformTakesAPickedBuiltInPlatformAndTheDefaultIcon) {
  auto form = platformForm();
  auto existing = PlatformViewModel::makeEmpty();
  existing.id = "web";
  form->configure(std::nullopt, {existing}, false);
  // The form passes on the ids of the platforms it was given as existing, here just "web".
  EXPECT_EQ(prebuilt->askedWithout, std::set<std::string>{"web"});
  EXPECT_TRUE(form->items(PS::platformId).empty());
  EXPECT_TRUE(form->items(PS::deletePlatform).empty());
  // Fetches the row again at each call, because a row read earlier would keep its old
  // isSaveEnabled.
  auto saveEnabled = [&] { return form->items(PS::savePlatform).front().as<EntitySaveViewModel>()->isSaveEnabled; };
  EXPECT_FALSE(saveEnabled());
  form->didChangeName(" ", TextFieldPurpose::name);  // blanks count as a name
  EXPECT_TRUE(saveEnabled());

  auto cards = form->items(PS::prebuiltPlatforms);
  // ASSERT rather than EXPECT, since back() on an empty vector is undefined.
  ASSERT_EQ(cards.size(), 2u);
  // The last card is iOS, as Prebuilt lists Android first. Picking it also replaces the blank name
  // typed above.
  form->didRequestToSelectEntity(cards.back(), EntityType::platform);
  EXPECT_EQ(form->formPlatformName(), "iOS");
  EXPECT_EQ(form->items(PS::prebuiltPlatforms).size(), 1u);  // the picked card leaves the offer

  form->saveEntity();
  ASSERT_EQ(saved.size(), 1u);
  const auto p = entityOf<PlatformViewModel>(saved.front());
  // A picked platform keeps its built-in id; no new id is generated for it.
  EXPECT_EQ(p.id, prebuiltPlatformId(PrebuiltPlatform::ios));
  EXPECT_EQ(p.projectId, "p1");
  // rfind with position 0 can match only at the start, so this tests for a prefix. The file name
  // after it is left open.
  EXPECT_EQ(p.iconRelativePath.rfind("projects/p1/platform_icons/", 0), 0u);
  ASSERT_TRUE(p.temporaryIconReference);  // the default icon
  EXPECT_EQ(p.creationDate, p.modifiedDate);
  EXPECT_EQ(saved.front().transactionMode, TransactionMode::createOrUpdate);

  // A reused form starts a new platform without the earlier pick.
  form->configure(std::nullopt, {}, false);
  form->didChangeName("Consoles", TextFieldPurpose::name);
  form->saveEntity();
  // The generated id shows that the iOS id of the earlier pick was dropped by configure.
  EXPECT_EQ(entityOf<PlatformViewModel>(saved.back()).id, "NEWENTITY00000000001");
}

TEST_F(SettingsForms, EditedPlatformKeepsItsIconUntilANewOneComes) {
  auto form = platformForm();
  auto stored = PlatformViewModel::makeEmpty();
  stored.id = "pl1";
  stored.name = "Kiosk";
  stored.projectId = "p1";
  stored.createdBy = "creator";
  stored.iconRelativePath = "projects/p1/platform_icons/old.png";
  // With a stored platform the form edits instead of creating, so the id and delete rows appear
  // that the new form above lacks.
  form->configure(stored, {stored}, false);
  EXPECT_EQ(form->items(PS::platformId).size(), 1u);
  EXPECT_EQ(form->items(PS::deletePlatform).size(), 1u);

  form->saveEntity();
  auto p = entityOf<PlatformViewModel>(saved.back());
  EXPECT_EQ(p.iconRelativePath, "projects/p1/platform_icons/old.png");
  // Saving without a new icon keeps the path and names no previous one.
  EXPECT_FALSE(p.previousIconRelativePath.has_value());
  EXPECT_EQ(p.createdBy, "creator");

  // A file that is no image is refused; an image replaces the icon under a new path.
  Recorded<std::exception_ptr> errors(form->errorAlert.asObservable());
  form->didPickImageFile("/tmp/not-an-image.png", ImportableImageUti::png);
  EXPECT_EQ(errors.values.size(), 1u);
  EXPECT_FALSE(form->didUserUpdateIcon());
  QImage image(2, 2, QImage::Format_RGBA8888);
  image.fill(Qt::blue);
  // Hands over a decoded image directly, so the refusing converter is not involved.
  form->didReceiveImage(image, "new.png");
  form->saveEntity();
  p = entityOf<PlatformViewModel>(saved.back());
  EXPECT_NE(p.iconRelativePath, "projects/p1/platform_icons/old.png");
  // The replaced path travels with the entity, which tells the receiver of the save which icon was
  // superseded.
  EXPECT_EQ(p.previousIconRelativePath, std::optional<std::string>("projects/p1/platform_icons/old.png"));

  form->deleteEntity();
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_TRUE(entityOf<PlatformViewModel>(deleted.front()).isDeleted);
}

TEST_F(SettingsForms, ReadOnlyPlatformFormOffersNoEditing) {
  permissions->mayWrite = false;
  auto form = platformForm();
  form->configure(std::nullopt, {}, false);
  // Loads the offer explicitly, so the empty section below comes from the missing write permission
  // and not from cards that were never requested.
  form->loadPrebuiltPlatforms();
  for (PS s : {PS::dragAndDropArea, PS::orPickExistingPlatform, PS::prebuiltPlatforms, PS::savePlatform})
    EXPECT_TRUE(form->items(s).empty()) << static_cast<int>(s);
}

using FS = CreateFeatureSection;

TEST_F(SettingsForms, FeatureAvailabilityAndCountries) {
  auto p = scope->project.value();
  // These two countries become the roster that the country picker is offered further down.
  p.softwareAvailability = {country("FR"), country("DE")};
  scope->project.accept(p);
  auto form = featureForm();
  form->configure(std::nullopt, false);
  EXPECT_EQ(form->formSelectedCountries(), std::vector<TavrineCountry>{TavrineCountry::worldwide()});
  form->didChangeName("Payments", TextFieldPurpose::name);
  auto saveEnabled = [&] { return form->items(FS::saveFeature).front().as<EntitySaveViewModel>()->isSaveEnabled; };
  EXPECT_TRUE(saveEnabled());

  // Not available anywhere makes no sense: the worldwide entry goes, and the form waits for countries.
  form->didSelectChoice(1, {});
  // Choice 1 stands for not available and choice 0, used near the end, for available.
  EXPECT_EQ(form->formFeatureAvailability(), FeatureAvailability::notAvailable);
  EXPECT_TRUE(form->formSelectedCountries().empty());
  EXPECT_FALSE(saveEnabled());

  Recorded<CountrySelectionConfig> asked(form->didRequestToAddOrRemoveCountries.asObservable());
  form->didRequestToCreateNewEntity();
  ASSERT_EQ(asked.values.size(), 1u);
  EXPECT_FALSE(asked.values.front().shouldShowWorldWide);
  EXPECT_EQ(asked.values.front().countryRoster.size(), 2u);

  form->didSelectCountries.onNext({country("FR"), country("DE")});
  std::vector<std::string> names;
  for (const auto& c : form->formSelectedCountries()) names.push_back(c.alpha2Code);
  // Sorting by code would give DE before FR, so this order tells the two apart.
  EXPECT_EQ(names, (std::vector<std::string>{"FR", "DE"}));  // France, Germany by name
  EXPECT_TRUE(saveEnabled());
  // Worldwide among the picked countries stands for all of them.
  form->didSelectCountries.onNext({country("DE"), TavrineCountry::worldwide()});
  EXPECT_EQ(form->formSelectedCountries(), std::vector<TavrineCountry>{TavrineCountry::worldwide()});
  // The new picker's countries map onto the known ones.
  auto converted = form->countriesFromPickedCountries({countries::Country::worldwide()});
  EXPECT_EQ(converted, std::vector<TavrineCountry>{TavrineCountry::worldwide()});

  form->didSelectChoice(0, {});
  form->saveEntity();
  const auto f = entityOf<FeatureViewModel>(saved.back());
  EXPECT_EQ(f.availability, FeatureAvailability::available);
  EXPECT_EQ(f.id, "NEWENTITY00000000001");
  EXPECT_EQ(f.projectId, "p1");
  // The saved feature is loaded back first, so that the deletion applies to an existing record.
  form->configure(f, false);
  form->deleteEntity();
  EXPECT_TRUE(entityOf<FeatureViewModel>(deleted.back()).isDeleted);
  EXPECT_EQ(deleted.back().transactionMode, TransactionMode::delete_);
}

}  // namespace settings_adapters_tests
}  // namespace tavrine
