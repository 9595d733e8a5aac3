// The built-in table: one row per officially assigned ISO 3166-1 alpha-2
// code. Each record is built on its first request and then shared.
#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <span>

#include "CountryDatabase/Country.h"

namespace tavrine::countries {

namespace {

using L = AddressLabel;

constexpr AddressLabel kBasic[] = {L::street1, L::street2, L::city};
constexpr AddressLabel kPostal[] = {L::street1, L::street2, L::city, L::postalCode};
constexpr AddressLabel kDefault[] = {L::street1, L::street2, L::city, L::province, L::postalCode};
constexpr AddressLabel kStateZip[] = {L::street1, L::street2, L::city, L::state, L::zipCode};
constexpr std::span<const AddressLabel> kNone{};
constexpr AddressLabel kPostalCodeProvinceCityStreet1Street2[] = {L::postalCode, L::province, L::city, L::street1, L::street2};
constexpr AddressLabel kStreet1Street2AreaCity[] = {L::street1, L::street2, L::area, L::city};
constexpr AddressLabel kStreet1Street2CityCountyPostalCode[] = {L::street1, L::street2, L::city, L::county, L::postalCode};
constexpr AddressLabel kStreet1Street2CityCountyPrefecturePostalCode[] = {L::street1, L::street2, L::city, L::county, L::prefecture, L::postalCode};
constexpr AddressLabel kStreet1Street2CityDepartmentPostalCode[] = {L::street1, L::street2, L::city, L::department, L::postalCode};
constexpr AddressLabel kStreet1Street2CityDistrict[] = {L::street1, L::street2, L::city, L::district};
constexpr AddressLabel kStreet1Street2CityIsland[] = {L::street1, L::street2, L::city, L::island};
constexpr AddressLabel kStreet1Street2CityPostalCodeState[] = {L::street1, L::street2, L::city, L::postalCode, L::state};
constexpr AddressLabel kStreet1Street2CityPostalDistrictPostalCode[] = {L::street1, L::street2, L::city, L::postalDistrict, L::postalCode};
constexpr AddressLabel kStreet1Street2CityProvince[] = {L::street1, L::street2, L::city, L::province};
constexpr AddressLabel kStreet1Street2CityRegionPostalCode[] = {L::street1, L::street2, L::city, L::region, L::postalCode};
constexpr AddressLabel kStreet1Street2CitySubjectOfFederationPostalCode[] = {L::street1, L::street2, L::city, L::subjectOfFederation, L::postalCode};
constexpr AddressLabel kStreet1Street2District[] = {L::street1, L::street2, L::district};
constexpr AddressLabel kStreet1Street2DistrictCity[] = {L::street1, L::street2, L::district, L::city};
constexpr AddressLabel kStreet1Street2DistrictCityPostalCode[] = {L::street1, L::street2, L::district, L::city, L::postalCode};
constexpr AddressLabel kStreet1Street2DistrictCityProvincePostalCode[] = {L::street1, L::street2, L::district, L::city, L::province, L::postalCode};
constexpr AddressLabel kStreet1Street2DistrictGovernorate[] = {L::street1, L::street2, L::district, L::governorate};
constexpr AddressLabel kStreet1Street2DistrictProvincePostalCode[] = {L::street1, L::street2, L::district, L::province, L::postalCode};
constexpr AddressLabel kStreet1Street2Island[] = {L::street1, L::street2, L::island};
constexpr AddressLabel kStreet1Street2NeighborhoodCityStatePostalCode[] = {L::street1, L::street2, L::neighborhood, L::city, L::state, L::postalCode};
constexpr AddressLabel kStreet1Street2PostalCodeCityDepartment[] = {L::street1, L::street2, L::postalCode, L::city, L::department};
constexpr AddressLabel kStreet1Street2PostalCodeCityIsland[] = {L::street1, L::street2, L::postalCode, L::city, L::island};
constexpr AddressLabel kStreet1Street2PostalCodeDistrictCity[] = {L::street1, L::street2, L::postalCode, L::district, L::city};
constexpr AddressLabel kStreet1Street2PostalDistrictPostalCodeCity[] = {L::street1, L::street2, L::postalDistrict, L::postalCode, L::city};
constexpr AddressLabel kStreet1Street2RegionDistrict[] = {L::street1, L::street2, L::region, L::district};
constexpr AddressLabel kStreet1Street2SuburbCityPostalCode[] = {L::street1, L::street2, L::suburb, L::city, L::postalCode};
constexpr AddressLabel kStreet1Street2SuburbStatePostalCode[] = {L::street1, L::street2, L::suburb, L::state, L::postalCode};
constexpr AddressLabel kStreet1Street2TownCountyPostalCode[] = {L::street1, L::street2, L::town, L::county, L::postalCode};
constexpr AddressLabel kZipCodeCountyTownshipStreet1Street2[] = {L::zipCode, L::county, L::township, L::street1, L::street2};

struct Row {
  const char* alpha2;
  const char* alpha3;
  const char* englishName;
  std::span<const AddressLabel> labels;
  bool ascending;
};

// Mexico writes its postal code before the state: the state follows it here.
constexpr Row kRows[] = {
    {"AD", "AND", "Andorra", kPostal, true},
    {"AE", "ARE", "United Arab Emirates", kStreet1Street2AreaCity, true},
    {"AF", "AFG", "Afghanistan", kBasic, true},
    {"AG", "ATG", "Antigua and Barbuda", kBasic, true},
    {"AI", "AIA", "Anguilla", kStreet1Street2District, true},
    {"AL", "ALB", "Albania", kBasic, true},
    {"AM", "ARM", "Armenia", kPostal, true},
    {"AO", "AGO", "Angola", kBasic, true},
    {"AQ", "ATA", "Antarctica", kNone, true},
    {"AR", "ARG", "Argentina", kDefault, true},
    {"AS", "ASM", "American Samoa", kStateZip, true},
    {"AT", "AUT", "Austria", kPostal, true},
    {"AU", "AUS", "Australia", kStreet1Street2SuburbStatePostalCode, true},
    {"AW", "ABW", "Aruba", kBasic, true},
    {"AX", "ALA", "Åland Islands", kNone, true},
    {"AZ", "AZE", "Azerbaijan", kPostal, true},
    {"BA", "BIH", "Bosnia and Herzegovina", kPostal, true},
    {"BB", "BRB", "Barbados", kBasic, true},
    {"BD", "BGD", "Bangladesh", kPostal, true},
    {"BE", "BEL", "Belgium", kPostal, true},
    {"BF", "BFA", "Burkina Faso", kPostal, true},
    {"BG", "BGR", "Bulgaria", kPostal, true},
    {"BH", "BHR", "Bahrain", kPostal, true},
    {"BI", "BDI", "Burundi", kBasic, true},
    {"BJ", "BEN", "Benin", kBasic, true},
    {"BL", "BLM", "Saint Barthélemy", kPostal, true},
    {"BM", "BMU", "Bermuda", kPostal, true},
    {"BN", "BRN", "Brunei Darussalam", kPostal, true},
    {"BO", "BOL", "Bolivia", kPostal, true},
    {"BQ", "BES", "Bonaire, Sint Eustatius and Saba", kStreet1Street2CityIsland, true},
    {"BR", "BRA", "Brazil", kStreet1Street2NeighborhoodCityStatePostalCode, true},
    {"BS", "BHS", "Bahamas", kStreet1Street2CityIsland, true},
    {"BT", "BTN", "Bhutan", kBasic, true},
    {"BV", "BVT", "Bouvet Island", kNone, true},
    {"BW", "BWA", "Botswana", kBasic, true},
    {"BY", "BLR", "Belarus", kDefault, true},
    {"BZ", "BLZ", "Belize", kStreet1Street2CityProvince, true},
    {"CA", "CAN", "Canada", kDefault, true},
    {"CC", "CCK", "Cocos Islands", kNone, true},
    {"CD", "COD", "Congo Democratic Republic", kBasic, true},
    {"CF", "CAF", "Central African Republic", kBasic, true},
    {"CG", "COG", "Congo", kPostal, true},
    {"CH", "CHE", "Switzerland", kPostal, true},
    {"CI", "CIV", "Côte d'Ivoire", kPostal, true},
    {"CK", "COK", "Cook Islands", kStreet1Street2Island, true},
    {"CL", "CHL", "Chile", kPostal, true},
    {"CM", "CMR", "Cameroon", kBasic, true},
    {"CN", "CHN", "China", kStreet1Street2DistrictCityProvincePostalCode, false},
    {"CO", "COL", "Colombia", kStreet1Street2CityDepartmentPostalCode, true},
    {"CR", "CRI", "Costa Rica", kPostal, true},
    {"CU", "CUB", "Cuba", kPostal, true},
    {"CV", "CPV", "Cape Verde", kPostal, true},
    {"CW", "CUW", "Curaçao", kBasic, true},
    {"CX", "CXR", "Christmas Island", kNone, true},
    {"CY", "CYP", "Cyprus", kPostal, true},
    {"CZ", "CZE", "Czechia", kPostal, true},
    {"DE", "DEU", "Germany", kPostal, true},
    {"DJ", "DJI", "Djibouti", kBasic, true},
    {"DK", "DNK", "Denmark", kPostal, true},
    {"DM", "DMA", "Dominica", kBasic, true},
    {"DO", "DOM", "Dominican Republic", kStreet1Street2PostalDistrictPostalCodeCity, true},
    {"DZ", "DZA", "Algeria", kPostal, true},
    {"EC", "ECU", "Ecuador", kPostal, true},
    {"EE", "EST", "Estonia", kPostal, true},
    {"EG", "EGY", "Egypt", kStreet1Street2DistrictGovernorate, true},
    {"EH", "ESH", "Western Sahara", kNone, true},
    {"ER", "ERI", "Eritrea", kBasic, true},
    {"ES", "ESP", "Spain", kDefault, true},
    {"ET", "ETH", "Ethiopia", kPostal, true},
    {"FI", "FIN", "Finland", kPostal, true},
    {"FJ", "FJI", "Fiji", kStreet1Street2CityIsland, true},
    {"FK", "FLK", "Falkland Islands", kPostal, true},
    {"FM", "FSM", "Micronesia", kStateZip, true},
    {"FO", "FRO", "Faroe Islands", kPostal, true},
    {"FR", "FRA", "France", kPostal, true},
    {"GA", "GAB", "Gabon", kPostal, true},
    {"GB", "GBR", "United Kingdom", kStreet1Street2TownCountyPostalCode, true},
    {"GD", "GRD", "Grenada", kBasic, true},
    {"GE", "GEO", "Georgia", kPostal, true},
    {"GF", "GUF", "French Guiana", kPostal, true},
    {"GG", "GGY", "Guernsey", kNone, true},
    {"GH", "GHA", "Ghana", kBasic, true},
    {"GI", "GIB", "Gibraltar", kPostal, true},
    {"GL", "GRL", "Greenland", kPostal, true},
    {"GM", "GMB", "Gambia", kBasic, true},
    {"GN", "GIN", "Guinea", kPostal, true},
    {"GP", "GLP", "Guadeloupe", kPostal, true},
    {"GQ", "GNQ", "Equatorial Guinea", kBasic, true},
    {"GR", "GRC", "Greece", kPostal, true},
    {"GS", "SGS", "South_Georgia_and_Sandwich_Islands", kPostal, true},
    {"GT", "GTM", "Guatemala", kPostal, true},
    {"GU", "GUM", "Guam", kStateZip, true},
    {"GW", "GNB", "Guinea-Bissau", kPostal, true},
    {"GY", "GUY", "Guyana", kBasic, true},
    {"HK", "HKG", "Hong Kong", kStreet1Street2RegionDistrict, false},
    {"HM", "HMD", "Heard_Island_and_McDonald_Islands", kNone, true},
    {"HN", "HND", "Honduras", kStreet1Street2PostalCodeCityDepartment, true},
    {"HR", "HRV", "Croatia", kPostal, true},
    {"HT", "HTI", "Haiti", kPostal, true},
    {"HU", "HUN", "Hungary", kPostal, false},
    {"ID", "IDN", "Indonesia", kDefault, true},
    {"IE", "IRL", "Ireland", kStreet1Street2CityCountyPostalCode, true},
    {"IL", "ISR", "Israel", kPostal, true},
    {"IM", "IMN", "Isle of Man", kPostal, true},
    {"IN", "IND", "India", kStreet1Street2CityPostalCodeState, true},
    {"IO", "IOT", "British Indian Ocean Territory", kNone, true},
    {"IQ", "IRQ", "Iraq", kPostal, true},
    {"IR", "IRN", "Iran", kPostal, true},
    {"IS", "ISL", "Iceland", kPostal, true},
    {"IT", "ITA", "Italy", kDefault, true},
    {"JE", "JEY", "Jersey", kNone, true},
    {"JM", "JAM", "Jamaica", kPostal, true},
    {"JO", "JOR", "Jordan", kStreet1Street2CityPostalDistrictPostalCode, true},
    {"JP", "JPN", "Japan", kStreet1Street2CityCountyPrefecturePostalCode, false},
    {"KE", "KEN", "Kenya", kPostal, true},
    {"KG", "KGZ", "Kyrgyzstan", kPostal, false},
    {"KH", "KHM", "Cambodia", kPostal, true},
    {"KI", "KIR", "Kiribati", kStreet1Street2CityIsland, true},
    {"KM", "COM", "Comoros", kBasic, true},
    {"KN", "KNA", "Saint Kitts and Nevis", kStreet1Street2PostalCodeCityIsland, true},
    {"KP", "PRK", "North Korea", kStreet1Street2CityProvince, false},
    {"KR", "KOR", "South Korea", kPostalCodeProvinceCityStreet1Street2, false},
    {"KW", "KWT", "Kuwait", kDefault, true},
    {"KY", "CYM", "Cayman Islands", kStreet1Street2Island, true},
    {"KZ", "KAZ", "Kazakhstan", kStreet1Street2CityPostalDistrictPostalCode, true},
    {"LA", "LAO", "Lao", kPostal, true},
    {"LB", "LBN", "Lebanon", kPostal, true},
    {"LC", "LCA", "Saint Lucia", kBasic, true},
    {"LI", "LIE", "Liechtenstein", kPostal, true},
    {"LK", "LKA", "Sri Lanka", kPostal, true},
    {"LR", "LBR", "Liberia", kPostal, true},
    {"LS", "LSO", "Lesotho", kPostal, true},
    {"LT", "LTU", "Lithuania", kPostal, true},
    {"LU", "LUX", "Luxembourg", kPostal, true},
    {"LV", "LVA", "Latvia", kPostal, true},
    {"LY", "LBY", "Libya", kBasic, true},
    {"MA", "MAR", "Morocco", kPostal, true},
    {"MC", "MCO", "Monaco", kPostal, true},
    {"MD", "MDA", "Moldova", kPostal, true},
    {"ME", "MNE", "Montenegro", kPostal, true},
    {"MF", "MAF", "Saint Martin", kPostal, true},
    {"MG", "MDG", "Madagascar", kPostal, true},
    {"MH", "MHL", "Marshall Islands", kPostal, true},
    {"MK", "MKD", "North Macedonia", kPostal, true},
    {"ML", "MLI", "Mali", kBasic, true},
    {"MM", "MMR", "Myanmar", kPostal, true},
    {"MN", "MNG", "Mongolia", kPostal, true},
    {"MO", "MAC", "Macao", kStreet1Street2DistrictCity, false},
    {"MP", "MNP", "Northern Mariana Islands", kNone, true},
    {"MQ", "MTQ", "Martinique", kPostal, true},
    {"MR", "MRT", "Mauritania", kBasic, true},
    {"MS", "MSR", "Montserrat", kPostal, true},
    {"MT", "MLT", "Malta", kPostal, true},
    {"MU", "MUS", "Mauritius", kPostal, true},
    {"MV", "MDV", "Maldives", kPostal, true},
    {"MW", "MWI", "Malawi", kPostal, true},
    {"MX", "MEX", "Mexico", kStreet1Street2CityPostalCodeState, true},
    {"MY", "MYS", "Malaysia", kStreet1Street2CityPostalCodeState, true},
    {"MZ", "MOZ", "Mozambique", kDefault, true},
    {"NA", "NAM", "Namibia", kBasic, true},
    {"NC", "NCL", "New Caledonia", kPostal, true},
    {"NE", "NER", "Niger", kPostal, true},
    {"NF", "NFK", "Norfolk Island", kNone, true},
    {"NG", "NGA", "Nigeria", kStreet1Street2CityPostalCodeState, true},
    {"NI", "NIC", "Nicaragua", kStreet1Street2PostalCodeCityDepartment, true},
    {"NL", "NLD", "Netherlands", kPostal, true},
    {"NO", "NOR", "Norway", kPostal, true},
    {"NP", "NPL", "Nepal", kPostal, true},
    {"NR", "NRU", "Nauru", kStreet1Street2District, true},
    {"NU", "NIU", "Niue", kNone, true},
    {"NZ", "NZL", "New Zealand", kStreet1Street2SuburbCityPostalCode, true},
    {"OM", "OMN", "Oman", kDefault, true},
    {"PA", "PAN", "Panama", kDefault, true},
    {"PE", "PER", "Peru", kPostal, true},
    {"PF", "PYF", "French Polynesia", kStreet1Street2PostalCodeCityIsland, true},
    {"PG", "PNG", "Papua New Guinea", kDefault, true},
    {"PH", "PHL", "Philippines", kStreet1Street2DistrictCityPostalCode, true},
    {"PK", "PAK", "Pakistan", kPostal, true},
    {"PL", "POL", "Poland", kPostal, true},
    {"PM", "SPM", "Saint Pierre and Miquelon", kNone, true},
    {"PN", "PCN", "Pitcairn", kNone, true},
    {"PR", "PRI", "Puerto Rico", kStateZip, true},
    {"PS", "PSE", "Palestine", kPostal, true},
    {"PT", "PRT", "Portugal", kPostal, true},
    {"PW", "PLW", "Palau", kStateZip, true},
    {"PY", "PRY", "Paraguay", kPostal, true},
    {"QA", "QAT", "Qatar", kPostal, true},
    {"RE", "REU", "Réunion", kPostal, true},
    {"RO", "ROU", "Romania", kPostal, true},
    {"RS", "SRB", "Serbia", kPostal, true},
    {"RU", "RUS", "Russian Federation", kStreet1Street2CitySubjectOfFederationPostalCode, true},
    {"RW", "RWA", "Rwanda", kBasic, true},
    {"SA", "SAU", "Saudi Arabia", kStreet1Street2DistrictCityPostalCode, true},
    {"SB", "SLB", "Solomon Islands", kBasic, true},
    {"SC", "SYC", "Seychelles", kBasic, true},
    {"SD", "SDN", "Sudan", kPostal, true},
    {"SE", "SWE", "Sweden", kPostal, true},
    {"SG", "SGP", "Singapore", kPostal, true},
    {"SH", "SHN", "Saint Helena", kPostal, true},
    {"SI", "SVN", "Slovenia", kPostal, true},
    {"SJ", "SJM", "Svalbard and Jan Mayen", kNone, true},
    {"SK", "SVK", "Slovakia", kPostal, true},
    {"SL", "SLE", "Sierra Leone", kBasic, true},
    {"SM", "SMR", "San Marino", kDefault, true},
    {"SN", "SEN", "Senegal", kPostal, true},
    {"SO", "SOM", "Somalia", kStreet1Street2CityRegionPostalCode, true},
    {"SR", "SUR", "Suriname", kStreet1Street2CityDistrict, true},
    {"SS", "SSD", "South Sudan", kPostal, true},
    {"ST", "STP", "Sao Tome and Principe", kBasic, true},
    {"SV", "SLV", "El Salvador", kStreet1Street2PostalCodeCityDepartment, true},
    {"SX", "SXM", "Sint Maarten", kBasic, true},
    {"SY", "SYR", "Syrian Arab Republic", kPostal, true},
    {"SZ", "SWZ", "Swaziland", kPostal, true},
    {"TC", "TCA", "Turks and Caicos Islands", kStreet1Street2Island, true},
    {"TD", "TCD", "Chad", kBasic, true},
    {"TF", "ATF", "French Southern Territories", kNone, true},
    {"TG", "TGO", "Togo", kBasic, true},
    {"TH", "THA", "Thailand", kStreet1Street2DistrictProvincePostalCode, true},
    {"TJ", "TJK", "Tajikistan", kPostal, true},
    {"TK", "TKL", "Tokelau", kNone, true},
    {"TL", "TLS", "Timor-Leste", kBasic, true},
    {"TM", "TKM", "Turkmenistan", kPostal, true},
    {"TN", "TUN", "Tunisia", kPostal, true},
    {"TO", "TON", "Tonga", kBasic, true},
    {"TR", "TUR", "Turkey", kStreet1Street2PostalCodeDistrictCity, true},
    {"TT", "TTO", "Trinidad and Tobago", kBasic, true},
    {"TV", "TUV", "Tuvalu", kBasic, true},
    {"TW", "TWN", "Taiwan", kZipCodeCountyTownshipStreet1Street2, false},
    {"TZ", "TZA", "Tanzania", kBasic, true},
    {"UA", "UKR", "Ukraine", kDefault, true},
    {"UG", "UGA", "Uganda", kBasic, true},
    {"UM", "UMI", "U.S. Minor Outlying Islands", kNone, true},
    {"US", "USA", "United States", kStateZip, true},
    {"UY", "URY", "Uruguay", kStreet1Street2PostalCodeCityDepartment, true},
    {"UZ", "UZB", "Uzbekistan", kPostal, true},
    {"VA", "VAT", "Holy See", kPostal, true},
    {"VC", "VCT", "Saint Vincent and the Grenadines", kBasic, true},
    {"VE", "VEN", "Venezuela", kStreet1Street2CityPostalCodeState, true},
    {"VG", "VGB", "Virgin Islands (British)", kPostal, true},
    {"VI", "VIR", "Virgin Islands (U.S.)", kStateZip, true},
    {"VN", "VNM", "Viet Nam", kDefault, true},
    {"VU", "VUT", "Vanuatu", kBasic, true},
    {"WF", "WLF", "Wallis and Futuna", kNone, true},
    {"WS", "WSM", "Samoa", kBasic, true},
    {"YE", "YEM", "Yemen", kPostal, true},
    {"YT", "MYT", "Mayotte", kPostal, true},
    {"ZA", "ZAF", "South Africa", kDefault, true},
    {"ZM", "ZMB", "Zambia", kPostal, true},
    {"ZW", "ZWE", "Zimbabwe", kBasic, true},
};

constexpr size_t kRowCount = std::size(kRows);
static_assert(kRowCount == 249);

struct Slot {
  std::once_flag once;
  std::shared_ptr<Country> country;
};

std::array<Slot, kRowCount>& slots() {
  static std::array<Slot, kRowCount> all;
  return all;
}

std::atomic<size_t> builtCount{0};

std::shared_ptr<Country> recordAt(size_t index) {
  Slot& slot = slots()[index];
  std::call_once(slot.once, [&] {
    const Row& row = kRows[index];
    slot.country = std::make_shared<Country>(row.alpha3, row.englishName, row.alpha2,
                                             std::vector<AddressLabel>(row.labels.begin(), row.labels.end()),
                                             row.ascending);
    builtCount.fetch_add(1);
  });
  return slot.country;
}

// A special record: built once, replaceable.
struct Special {
  std::mutex mutex;
  std::shared_ptr<Country> country;
};

Special& worldwideSlot() {
  static Special s;
  return s;
}
Special& unknownSlot() {
  static Special s;
  return s;
}

std::shared_ptr<Country> read(Special& slot, const char* alpha3, const char* name, const char* alpha2) {
  std::lock_guard lock(slot.mutex);
  if (!slot.country) slot.country = std::make_shared<Country>(alpha3, name, alpha2, std::vector<AddressLabel>{}, true);
  return slot.country;
}

void assign(Special& slot, std::shared_ptr<Country> country, const char* alpha3, const char* name,
            const char* alpha2) {
  read(slot, alpha3, name, alpha2);
  std::lock_guard lock(slot.mutex);
  slot.country = std::move(country);
}

}  // namespace

const std::vector<std::shared_ptr<Country>>& builtInCountries() {
  static const std::vector<std::shared_ptr<Country>> all = [] {
    std::vector<std::shared_ptr<Country>> records;
    records.reserve(kRowCount);
    for (size_t i = 0; i < kRowCount; ++i) records.push_back(recordAt(i));
    return records;
  }();
  return all;
}

std::shared_ptr<Country> builtInCountry(std::string_view alpha2Code) {
  const auto found = std::lower_bound(std::begin(kRows), std::end(kRows), alpha2Code,
                                      [](const Row& row, std::string_view code) { return row.alpha2 < code; });
  if (found == std::end(kRows) || found->alpha2 != alpha2Code) return nullptr;
  return recordAt(static_cast<size_t>(found - std::begin(kRows)));
}

size_t builtCountryCount() { return builtCount.load(); }

std::shared_ptr<Country> Country::worldwide() { return read(worldwideSlot(), "_WW", "Worldwide", "_W"); }
void Country::setWorldwide(std::shared_ptr<Country> country) {
  assign(worldwideSlot(), std::move(country), "_WW", "Worldwide", "_W");
}
std::shared_ptr<Country> Country::unknown() { return read(unknownSlot(), "_UK", "Unknown Country", "_U"); }
void Country::setUnknown(std::shared_ptr<Country> country) {
  assign(unknownSlot(), std::move(country), "_UK", "Unknown Country", "_U");
}

}  // namespace tavrine::countries
