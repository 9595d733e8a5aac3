/*
 * Exercises platform and feature records on their way from dictionary to record to view model and
 * back, then the ready-made platforms offered to a project. The checks pin how mistyped fields
 * fall back to defaults, which view-model fields stay out of the stored record, and how platforms
 * and countries are ordered. Icon paths are resolved through a test file cacher.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <algorithm>

#include "Tavrine/projects/Feature.h"
#include "Tavrine/projects/testing/TestFileCacher.h"
#include "Tavrine/projects/Platform.h"
#include "Tavrine/projects/PrebuiltPlatform.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/shared/TextUtils.h"
#include "Tavrine/data/RecordFields.h"
#include "Tavrine/shared/Constants.h"
#include "platform/images/RgbaImage.h"

namespace tavrine {
namespace {

namespace docdb = platform::docdb;


TEST(PlatformRecordTest, ReadWriteAndConvert) {
  // The text "true" is not accepted as a boolean, so isDeleted stays false. A path of spaces gives
  // no local URL but is written back unchanged.
  auto empty = PlatformDbModel::initFromDictionary({{"isDeleted", "true"}, {"iconRemotePath", "   "}});
  EXPECT_EQ(empty.id, fallbackEntityId);
  EXPECT_EQ(empty.createdBy, "PKfZ1wXAcPYfdh5IAkiX");
  EXPECT_EQ(empty.creationDate, docdb::Timestamp(978307200, 0));
  EXPECT_FALSE(empty.isDeleted);
  auto cacher = testing::makeTestFileCacher();
  const auto* files = cacher.get();
  auto vm = empty.toViewModel(files);
  EXPECT_FALSE(vm.iconFullLocalUrl);
  EXPECT_EQ(vm.toDbModel().iconRemotePath, "   ");

  PlatformDbModel p{"p1", "P1", "iOS", "projects/P1/platform_icons/a.png", docdb::Timestamp(5, 0), docdb::Timestamp(4, 0),
                    "u1", "u2", false};
  // Nine fields give nine keys, so a field added to the record has to be added to the dictionary
  // and to this count.
  EXPECT_EQ(p.toDictionary().size(), 9u);
  EXPECT_EQ(PlatformDbModel::initFromDictionary(p.toDictionary()), p);
  vm = p.toViewModel(files);
  EXPECT_EQ(vm.iconFullLocalUrl, (FileCacherImpl::cacheRoot() / "projects/P1/platform_icons/a.png").string());
  EXPECT_EQ(vm.debugDescription(),
            "id: p1\nprojectId: P1\nname: iOS\niconRelativePath: projects/P1/platform_icons/a.png\npreviousIconRelativePath: --");
  auto withImage = vm;
  withImage.temporaryIconReference = std::make_shared<platform::images::RgbaImage>();
  // The temporary image takes part in view-model equality but never reaches the record, so the two
  // records stay equal.
  EXPECT_NE(withImage, vm);
  EXPECT_EQ(withImage.toDbModel(), vm.toDbModel());

  auto deleted = vm.markedDeleted("u3");
  EXPECT_TRUE(deleted.isDeleted);
  EXPECT_EQ(deleted.modifiedBy, "u3");
  EXPECT_EQ(deleted.creationDate, vm.creationDate);
  // Deleting twice changes nothing: modifiedBy remains "u3" and does not become "u4".
  EXPECT_EQ(deleted.markedDeleted("u4"), deleted);

  PlatformViewModel a, b, c;
  a.name = "ios";
  b.name = "iOS";
  c.name = "Android";
  // Names that differ only in case are equivalent in the ordering, so neither comes before the
  // other.
  EXPECT_FALSE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_TRUE(c < b);
  EXPECT_TRUE(PlatformViewModel{}.isEmpty());
}

TEST(FeatureRecordTest, ReadWriteAndCountries) {
  UErrorCode status = U_ZERO_ERROR;
  // The expected country order below follows English names, so the locale is set before any
  // conversion. It is process-wide and stays set for tests that run later.
  icu::Locale::setDefault(icu::Locale("en_US"), status);
  const auto& countries = LegacyCountryProviderImpl::shared();

  // One element that is not text rejects the whole list, "FRA" included, and the worldwide default
  // replaces it.
  auto missing = FeatureDbModel::initFromDictionary({{"alpha3CountryCodes", docdb::Array{"FRA", 3}}, {"availability", 2}});
  EXPECT_EQ(missing.alpha3CountryCodes, std::vector<std::string>{"_WW"});
  auto vm = missing.toViewModel(countries);
  EXPECT_EQ(vm.availability, FeatureAvailability::available);
  ASSERT_EQ(vm.availableIn.size(), 1u);
  EXPECT_EQ(vm.availableIn[0], TavrineCountry::worldwide());
  EXPECT_EQ(missing.createdBy, fallbackUserId);

  // An empty list is a valid value and stays empty, unlike the mistyped list above.
  auto none = FeatureDbModel::initFromDictionary({{"alpha3CountryCodes", docdb::Array{}}, {"availability", 1}});
  EXPECT_TRUE(none.toViewModel(countries).availableIn.empty());
  EXPECT_EQ(none.toViewModel(countries).availability, FeatureAvailability::notAvailable);
  EXPECT_EQ(none.toViewModel(countries).availabilityText(), "Not available in");

  auto listed = FeatureDbModel::initFromDictionary(
      {{"id", "f1"}, {"alpha3CountryCodes", docdb::Array{"USA", "fra", "DEU", "XYZ", "DEU"}}});
  vm = listed.toViewModel(countries);
  std::vector<std::string> codes;
  for (const auto& c : vm.availableIn) codes.push_back(c.alpha3Code);
  // "fra" matches in spite of its case, both DEU entries are kept, and XYZ turns into the unknown
  // country, whose code is "_UK". Writing back therefore stores the resolved codes in sorted
  // order, not the input.
  EXPECT_EQ(codes, (std::vector<std::string>{"FRA", "DEU", "DEU", "USA", "_UK"}));  // France, Germany, United States, Unknown country
  EXPECT_EQ(vm.toDbModel().alpha3CountryCodes, codes);
  EXPECT_EQ(FeatureDbModel::initFromDictionary(vm.toDbModel().toDictionary()), vm.toDbModel());
  EXPECT_EQ(vm.toDbModel().toDictionary().size(), 10u);

  auto blank = FeatureViewModel::makeEmpty();
  EXPECT_TRUE(blank.isEmpty());
  EXPECT_EQ(blank.creationDate, blank.modifiedDate);
  auto deleted = vm.markedDeleted("u");
  EXPECT_EQ(deleted.markedDeleted("v"), deleted);
  EXPECT_EQ(deleted.modifiedBy, "u");
}

}  // namespace
}  // namespace tavrine

namespace tavrine {
namespace {

TEST(PrebuiltPlatformTest, OffersWhatTheProjectLacks) {
  auto encoder = std::make_shared<UrlPathEncoderImpl>(std::make_shared<TextUtilsImpl>());
  auto image = std::make_shared<platform::images::RgbaImage>();
  // The loader has an image for a single icon, so Mac gets a temporary image and Android gets
  // none.
  PrebuiltPlatformProviderImpl provider(encoder, testing::makeTestFileCacher(), [&](std::string_view icon) {
    return icon == "icon_platform_macos" ? image : nullptr;
  });
  auto names = [](const std::vector<PlatformViewModel>& list) {
    std::string out;
    for (const auto& p : list) out += p.name + ",";
    return out;
  };
  auto all = provider.prebuiltPlatforms({}, PlatformViewModel{}, "P1", "u1");
  EXPECT_EQ(names(all), "Android,iOS,Linux,Mac,Nintendo,Play Station,Steam,Unity,Unreal,Web,Windows,Xbox,");
  EXPECT_TRUE(all[0].iconRelativePath.starts_with("projects/P1/platform_icons/"));
  EXPECT_TRUE(all[0].iconFullLocalUrl);
  EXPECT_EQ(all[3].temporaryIconReference, image);
  EXPECT_FALSE(all[0].temporaryIconReference);
  EXPECT_EQ(all[0].creationDate, all[11].modifiedDate);
  EXPECT_EQ(all[0].createdBy, "u1");

  PlatformViewModel unity;
  unity.id = std::string(prebuiltPlatformId(PrebuiltPlatform::unity));
  // Web is left out through the set of ids and Unity through the platform passed second, so 12
  // becomes 10.
  auto fewer = provider.prebuiltPlatforms({std::string(prebuiltPlatformId(PrebuiltPlatform::web))}, unity, "P1", "u1");
  EXPECT_EQ(fewer.size(), 10u);
  EXPECT_EQ(names(fewer).find("Web,"), std::string::npos);
  EXPECT_EQ(names(fewer).find("Unity"), std::string::npos);
  // The same arguments give a different icon path on a second call, so paths cannot be compared
  // between calls.
  EXPECT_NE(provider.prebuiltPlatforms({}, {}, "P1", "u1")[0].iconRelativePath, all[0].iconRelativePath);
  // Raw values are part of the contract: 8 maps to Play Station, while 12 has no platform and
  // gives an empty result.
  EXPECT_EQ(fromRaw<PrebuiltPlatform>(std::int64_t{8}), PrebuiltPlatform::playStation);
  EXPECT_FALSE(fromRaw<PrebuiltPlatform>(std::int64_t{12}));
}

}  // namespace
}  // namespace tavrine
