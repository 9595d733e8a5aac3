#include "Tavrine/projects/TavrineCountry.h"

#include <algorithm>
#include <cctype>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Tavrine/shared/IcuUtf8.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

struct CountryRow {
  const char* alpha3;
  const char* alpha2;
  const char* englishName;
  const char* variableName;
  int layout;
  bool ascending;
};

// Address layouts, referenced by index from the rows below.
const std::vector<std::vector<std::string>>& countryLayouts() {
  static const std::vector<std::vector<std::string>> all{
      {"street1", "street2", "city"},
      {},
      {"street1", "street2", "city", "postalCode"},
      {"street1", "street2", "city", "state", "zipCode"},
      {"street1", "street2", "district"},
      {"street1", "street2", "city", "province", "postalCode"},
      {"street1", "street2", "suburb", "state", "postalCode"},
      {"street1", "street2", "city", "island"},
      {"street1", "street2", "city", "province"},
      {"street1", "street2", "neighborhood", "city", "state", "postalCode"},
      {"street1", "street2", "island"},
      {"street1", "street2", "district", "city", "province", "postalCode"},
      {"street1", "street2", "city", "department", "postalCode"},
      {"street1", "street2", "postalDistrict", "postalCode", "city"},
      {"street1", "street2", "district", "governorate"},
      {"street1", "street2", "postalCode", "city", "department"},
      {"street1", "street2", "postalCode", "city", "island"},
      {"street1", "street2", "region", "district"},
      {"street1", "street2", "city", "postalCode", "state"},
      {"street1", "street2", "city", "county", "postalCode"},
      {"street1", "street2", "city", "county", "prefecture", "postalCode"},
      {"street1", "street2", "city", "postalDistrict", "postalCode"},
      {"street1", "street2", "district", "city"},
      {"street1", "street2", "suburb", "city", "postalCode"},
      {"street1", "street2", "district", "city", "postalCode"},
      {"street1", "street2", "city", "subjectOfFederation", "postalCode"},
      {"street1", "street2", "city", "region", "postalCode"},
      {"postalCode", "province", "city", "street1", "street2"},
      {"street1", "street2", "city", "district"},
      {"zipCode", "county", "township", "street1", "street2"},
      {"street1", "street2", "district", "province", "postalCode"},
      {"street1", "street2", "postalCode", "district", "city"},
      {"street1", "street2", "town", "county", "postalCode"},
      {"street1", "street2", "area", "city"},
  };
  return all;
}

// alpha-3, alpha-2, English name, variable name, address layout, ascending scope.
constexpr CountryRow kCountryRows[] = {
    {"AFG", "AF", "Afghanistan", "Afghanistan", 0, true},
    {"ALA", "AX", "Åland Islands", "Aland_Islands", 1, true},
    {"ALB", "AL", "Albania", "Albania", 0, true},
    {"DZA", "DZ", "Algeria", "Algeria", 2, true},
    {"ASM", "AS", "American Samoa", "American_Samoa", 3, true},
    {"AND", "AD", "Andorra", "Andorra", 2, true},
    {"AGO", "AO", "Angola", "Angola", 0, true},
    {"AIA", "AI", "Anguilla", "Anguilla", 4, true},
    {"ATA", "AQ", "Antarctica", "Antarctica", 1, true},
    {"ATG", "AG", "Antigua and Barbuda", "Antigua_and_Barbuda", 0, true},
    {"ARG", "AR", "Argentina", "Argentina", 5, true},
    {"ARM", "AM", "Armenia", "Armenia", 2, true},
    {"ABW", "AW", "Aruba", "Aruba", 0, true},
    {"AUS", "AU", "Australia", "Australia", 6, true},
    {"AUT", "AT", "Austria", "Austria", 2, true},
    {"AZE", "AZ", "Azerbaijan", "Azerbaijan", 2, true},
    {"BHS", "BS", "Bahamas", "Bahamas", 7, true},
    {"BHR", "BH", "Bahrain", "Bahrain", 2, true},
    {"BGD", "BD", "Bangladesh", "Bangladesh", 2, true},
    {"BRB", "BB", "Barbados", "Barbados", 0, true},
    {"BLR", "BY", "Belarus", "Belarus", 5, true},
    {"BEL", "BE", "Belgium", "Belgium", 2, true},
    {"BLZ", "BZ", "Belize", "Belize", 8, true},
    {"BEN", "BJ", "Benin", "Benin", 0, true},
    {"BMU", "BM", "Bermuda", "Bermuda", 2, true},
    {"BTN", "BT", "Bhutan", "Bhutan", 0, true},
    {"BOL", "BO", "Bolivia", "Bolivia (Plurinational State of)", 2, true},
    {"BES", "BQ", "Bonaire, Sint Eustatius and Saba", "Bonaire_Sint_Eustatius_and_Saba", 7, true},
    {"BIH", "BA", "Bosnia and Herzegovina", "Bosnia and Herzegovina", 2, true},
    {"BWA", "BW", "Botswana", "Botswana", 0, true},
    {"BVT", "BV", "Bouvet Island", "Bouvet_Island", 1, true},
    {"BRA", "BR", "Brazil", "Brazil", 9, true},
    {"IOT", "IO", "British Indian Ocean Territory", "British_Indian_Ocean_Territory", 1, true},
    {"BRN", "BN", "Brunei Darussalam", "Brunei", 2, true},
    {"BGR", "BG", "Bulgaria", "Bulgaria", 2, true},
    {"BFA", "BF", "Burkina Faso", "Burkina_Faso", 2, true},
    {"BDI", "BI", "Burundi", "Burundi", 0, true},
    {"CPV", "CV", "Cape Verde", "Cape_Verde", 2, true},
    {"KHM", "KH", "Cambodia", "Cambodia", 2, true},
    {"CMR", "CM", "Cameroon", "Cameroon", 0, true},
    {"CAN", "CA", "Canada", "Canada", 5, true},
    {"CYM", "KY", "Cayman Islands", "Cayman_Islands", 10, true},
    {"CAF", "CF", "Central African Republic", "Central_African_Republic", 0, true},
    {"TCD", "TD", "Chad", "Chad", 0, true},
    {"CHL", "CL", "Chile", "Chile", 2, true},
    {"CHN", "CN", "China", "China", 11, false},
    {"CXR", "CX", "Christmas Island", "Christmas_Island", 1, true},
    {"CCK", "CC", "Cocos Islands", "Cocos_Islands", 1, true},
    {"COL", "CO", "Colombia", "Colombia", 12, true},
    {"COM", "KM", "Comoros", "Comoros", 0, true},
    {"COD", "CD", "Congo Democratic Republic", "Congo_Democratic_Republic", 0, true},
    {"COG", "CG", "Congo", "Congo", 2, true},
    {"COK", "CK", "Cook Islands", "Cook_Islands", 10, true},
    {"CRI", "CR", "Costa Rica", "Costa_Rica", 2, true},
    {"CIV", "CI", "Côte d'Ivoire", "Cote_d_Ivoire", 2, true},
    {"HRV", "HR", "Croatia", "Croatia", 2, true},
    {"CUB", "CU", "Cuba", "Cuba", 2, true},
    {"CUW", "CW", "Curaçao", "Curacao", 0, true},
    {"CYP", "CY", "Cyprus", "Cyprus", 2, true},
    {"CZE", "CZ", "Czechia", "Czechia", 2, true},
    {"DNK", "DK", "Denmark", "Denmark", 2, true},
    {"DJI", "DJ", "Djibouti", "Djibouti", 0, true},
    {"DMA", "DM", "Dominica", "Dominica", 0, true},
    {"DOM", "DO", "Dominican Republic", "Dominican_Republic", 13, true},
    {"ECU", "EC", "Ecuador", "Ecuador", 2, true},
    {"EGY", "EG", "Egypt", "Egypt", 14, true},
    {"SLV", "SV", "El Salvador", "El_Salvador", 15, true},
    {"GNQ", "GQ", "Equatorial Guinea", "Equatorial_Guinea", 0, true},
    {"ERI", "ER", "Eritrea", "Eritrea", 0, true},
    {"EST", "EE", "Estonia", "Estonia", 2, true},
    {"ETH", "ET", "Ethiopia", "Ethiopia", 2, true},
    {"FLK", "FK", "Falkland Islands", "Falkland_Islands", 2, true},
    {"FRO", "FO", "Faroe Islands", "Faroe_Islands", 2, true},
    {"FJI", "FJ", "Fiji", "Fiji", 7, true},
    {"FIN", "FI", "Finland", "Finland", 2, true},
    {"FRA", "FR", "France", "France", 2, true},
    {"GUF", "GF", "French Guiana", "French_Guiana", 2, true},
    {"PYF", "PF", "French Polynesia", "French_Polynesia", 16, true},
    {"ATF", "TF", "French Southern Territories", "French_Southern_Territories", 1, true},
    {"GAB", "GA", "Gabon", "Gabon", 2, true},
    {"GMB", "GM", "Gambia", "Gambia", 0, true},
    {"GEO", "GE", "Georgia", "Georgia", 2, true},
    {"DEU", "DE", "Germany", "Germany", 2, true},
    {"GHA", "GH", "Ghana", "Ghana", 0, true},
    {"GIB", "GI", "Gibraltar", "Gibraltar", 2, true},
    {"GRC", "GR", "Greece", "Greece", 2, true},
    {"GRL", "GL", "Greenland", "Greenland", 2, true},
    {"GRD", "GD", "Grenada", "Grenada", 0, true},
    {"GLP", "GP", "Guadeloupe", "Guadeloupe", 2, true},
    {"GUM", "GU", "Guam", "Guam", 3, true},
    {"GTM", "GT", "Guatemala", "Guatemala", 2, true},
    {"GGY", "GG", "Guernsey", "Guernsey", 1, true},
    {"GIN", "GN", "Guinea", "Guinea", 2, true},
    {"GNB", "GW", "Guinea-Bissau", "Guinea_Bissau", 2, true},
    {"GUY", "GY", "Guyana", "Guyana", 0, true},
    {"HTI", "HT", "Haiti", "Haiti", 2, true},
    {"HMD", "HM", "Heard Island and McDonald Islands", "Heard_Island_and_McDonald_Islands", 1, true},
    {"VAT", "VA", "Holy See", "Vatican", 2, true},
    {"HND", "HN", "Honduras", "Honduras", 15, true},
    {"HKG", "HK", "Hong Kong", "Hong_Kong", 17, false},
    {"HUN", "HU", "Hungary", "Hungary", 2, false},
    {"ISL", "IS", "Iceland", "Iceland", 2, true},
    {"IND", "IN", "India", "India", 18, true},
    {"IDN", "ID", "Indonesia", "Indonesia", 5, true},
    {"IRN", "IR", "Iran", "Iran", 2, true},
    {"IRQ", "IQ", "Iraq", "Iraq", 2, true},
    {"IRL", "IE", "Ireland", "Ireland", 19, true},
    {"IMN", "IM", "Isle of Man", "Isle_of_Man", 2, true},
    {"ISR", "IL", "Israel", "Israel", 2, true},
    {"ITA", "IT", "Italy", "Italy", 5, true},
    {"JAM", "JM", "Jamaica", "Jamaica", 2, true},
    {"JPN", "JP", "Japan", "Japan", 20, false},
    {"JEY", "JE", "Jersey", "Jersey", 1, true},
    {"JOR", "JO", "Jordan", "Jordan", 21, true},
    {"KAZ", "KZ", "Kazakhstan", "Kazakhstan", 21, true},
    {"KEN", "KE", "Kenya", "Kenya", 2, true},
    {"KIR", "KI", "Kiribati", "Kiribati", 7, true},
    {"KWT", "KW", "Kuwait", "Kuwait", 5, true},
    {"KGZ", "KG", "Kyrgyzstan", "Kyrgyzstan", 2, false},
    {"LAO", "LA", "Lao", "Lao", 2, true},
    {"LVA", "LV", "Latvia", "Latvia", 2, true},
    {"LBN", "LB", "Lebanon", "Lebanon", 2, true},
    {"LSO", "LS", "Lesotho", "Lesotho", 2, true},
    {"LBR", "LR", "Liberia", "Liberia", 2, true},
    {"LBY", "LY", "Libya", "Libya", 0, true},
    {"LIE", "LI", "Liechtenstein", "Liechtenstein", 2, true},
    {"LTU", "LT", "Lithuania", "Lithuania", 2, true},
    {"LUX", "LU", "Luxembourg", "Luxembourg", 2, true},
    {"MAC", "MO", "Macao", "Macao", 22, false},
    {"MKD", "MK", "North Macedonia", "North_Macedonia", 2, true},
    {"MDG", "MG", "Madagascar", "Madagascar", 2, true},
    {"MWI", "MW", "Malawi", "Malawi", 2, true},
    {"MYS", "MY", "Malaysia", "Malaysia", 18, true},
    {"MDV", "MV", "Maldives", "Maldives", 2, true},
    {"MLI", "ML", "Mali", "Mali", 0, true},
    {"MLT", "MT", "Malta", "Malta", 2, true},
    {"MHL", "MH", "Marshall Islands", "Marshall_Islands", 2, true},
    {"MTQ", "MQ", "Martinique", "Martinique", 2, true},
    {"MRT", "MR", "Mauritania", "Mauritania", 0, true},
    {"MUS", "MU", "Mauritius", "Mauritius", 2, true},
    {"MYT", "YT", "Mayotte", "Mayotte", 2, true},
    {"MEX", "MX", "Mexico", "Mexico", 18, true},
    {"FSM", "FM", "Micronesia", "Micronesia", 3, true},
    {"MDA", "MD", "Moldova", "Moldova", 2, true},
    {"MCO", "MC", "Monaco", "Monaco", 2, true},
    {"MNG", "MN", "Mongolia", "Mongolia", 2, true},
    {"MNE", "ME", "Montenegro", "Montenegro", 2, true},
    {"MSR", "MS", "Montserrat", "Montserrat", 2, true},
    {"MAR", "MA", "Morocco", "Morocco", 2, true},
    {"MOZ", "MZ", "Mozambique", "Mozambique", 5, true},
    {"MMR", "MM", "Myanmar", "Myanmar", 2, true},
    {"NAM", "NA", "Namibia", "Namibia", 0, true},
    {"NRU", "NR", "Nauru", "Nauru", 4, true},
    {"NPL", "NP", "Nepal", "Nepal", 2, true},
    {"NLD", "NL", "Netherlands", "Netherlands", 2, true},
    {"NCL", "NC", "New Caledonia", "New_Caledonia", 2, true},
    {"NZL", "NZ", "New Zealand", "New_Zealand", 23, true},
    {"NIC", "NI", "Nicaragua", "Nicaragua", 15, true},
    {"NER", "NE", "Niger", "Niger", 2, true},
    {"NGA", "NG", "Nigeria", "Nigeria", 18, true},
    {"NIU", "NU", "Niue", "Niue", 1, true},
    {"NFK", "NF", "Norfolk Island", "Norfolk_Island", 1, true},
    {"PRK", "KP", "North Korea", "North_Korea", 8, false},
    {"MNP", "MP", "Northern Mariana Islands", "Northern_Mariana_Islands", 1, true},
    {"NOR", "NO", "Norway", "Norway", 2, true},
    {"OMN", "OM", "Oman", "Oman", 5, true},
    {"PAK", "PK", "Pakistan", "Pakistan", 2, true},
    {"PLW", "PW", "Palau", "Palau", 3, true},
    {"PSE", "PS", "Palestine", "Palestine", 2, true},
    {"PAN", "PA", "Panama", "Panama", 5, true},
    {"PNG", "PG", "Papua New Guinea", "Papua_New_Guinea", 5, true},
    {"PRY", "PY", "Paraguay", "Paraguay", 2, true},
    {"PER", "PE", "Peru", "Peru", 2, true},
    {"PHL", "PH", "Philippines", "Philippines", 24, true},
    {"PCN", "PN", "Pitcairn", "Pitcairn", 1, true},
    {"POL", "PL", "Poland", "Poland", 2, true},
    {"PRT", "PT", "Portugal", "Portugal", 2, true},
    {"PRI", "PR", "Puerto Rico", "Puerto_Rico", 3, true},
    {"QAT", "QA", "Qatar", "Qatar", 2, true},
    {"REU", "RE", "Réunion", "Reunion", 2, true},
    {"ROU", "RO", "Romania", "Romania", 2, true},
    {"RUS", "RU", "Russian Federation", "Russia", 25, true},
    {"RWA", "RW", "Rwanda", "Rwanda", 0, true},
    {"BLM", "BL", "Saint Barthélemy", "Saint_Barthelemy", 2, true},
    {"SHN", "SH", "Saint Helena", "Saint_Helena", 2, true},
    {"KNA", "KN", "Saint Kitts and Nevis", "Saint_Kitts_and_Nevis", 16, true},
    {"LCA", "LC", "Saint Lucia", "Saint_Lucia", 0, true},
    {"MAF", "MF", "Saint Martin", "Saint_Martin", 2, true},
    {"SPM", "PM", "Saint Pierre and Miquelon", "Saint_Pierre_and_Miquelon", 1, true},
    {"VCT", "VC", "Saint Vincent and the Grenadines", "Saint_Vincent_and_the_Grenadines", 0, true},
    {"WSM", "WS", "Samoa", "Samoa", 0, true},
    {"SMR", "SM", "San Marino", "San_Marino", 5, true},
    {"STP", "ST", "Sao Tome and Principe", "Sao_Tome_and_Principe", 0, true},
    {"SAU", "SA", "Saudi Arabia", "Saudi_Arabia", 24, true},
    {"SEN", "SN", "Senegal", "Senegal", 2, true},
    {"SRB", "RS", "Serbia", "Serbia", 2, true},
    {"SYC", "SC", "Seychelles", "Seychelles", 0, true},
    {"SLE", "SL", "Sierra Leone", "Sierra_Leone", 0, true},
    {"SGP", "SG", "Singapore", "Singapore", 2, true},
    {"SXM", "SX", "Sint Maarten", "Sint_Maarten", 0, true},
    {"SVK", "SK", "Slovakia", "Slovakia", 2, true},
    {"SVN", "SI", "Slovenia", "Slovenia", 2, true},
    {"SLB", "SB", "Solomon Islands", "Solomon_Islands", 0, true},
    {"SOM", "SO", "Somalia", "Somalia", 26, true},
    {"ZAF", "ZA", "South Africa", "South_Africa", 5, true},
    {"SGS", "GS", "South Georgia and the South Sandwich Islands", "South_Georgia_and_Sandwich_Islands", 2, true},
    {"KOR", "KR", "South Korea", "South_Korea", 27, false},
    {"SSD", "SS", "South Sudan", "South_Sudan", 2, true},
    {"ESP", "ES", "Spain", "Spain", 5, true},
    {"LKA", "LK", "Sri Lanka", "Sri_Lanka", 2, true},
    {"SDN", "SD", "Sudan", "Sudan", 2, true},
    {"SUR", "SR", "Suriname", "Suriname", 28, true},
    {"SJM", "SJ", "Svalbard and Jan Mayen", "Svalbard_and_Jan_Mayen", 1, true},
    {"SWZ", "SZ", "Swaziland", "Swaziland", 2, true},
    {"SWE", "SE", "Sweden", "Sweden", 2, true},
    {"CHE", "CH", "Switzerland", "Switzerland", 2, true},
    {"SYR", "SY", "Syrian Arab Republic", "Syrian Arab Republic", 2, true},
    {"TWN", "TW", "Taiwan", "Taiwan (Province of China)", 29, false},
    {"TJK", "TJ", "Tajikistan", "Tajikistan", 2, true},
    {"TZA", "TZ", "Tanzania", "Tanzania", 0, true},
    {"THA", "TH", "Thailand", "Thailand", 30, true},
    {"TLS", "TL", "Timor-Leste", "Timor_Leste", 0, true},
    {"TGO", "TG", "Togo", "Togo", 0, true},
    {"TKL", "TK", "Tokelau", "Tokelau", 1, true},
    {"TON", "TO", "Tonga", "Tonga", 0, true},
    {"TTO", "TT", "Trinidad and Tobago", "Trinidad_and_Tobago", 0, true},
    {"TUN", "TN", "Tunisia", "Tunisia", 2, true},
    {"TUR", "TR", "Turkey", "Turkey", 31, true},
    {"TKM", "TM", "Turkmenistan", "Turkmenistan", 2, true},
    {"TCA", "TC", "Turks and Caicos Islands", "Turks_and_Caicos_Islands", 10, true},
    {"TUV", "TV", "Tuvalu", "Tuvalu", 0, true},
    {"GBR", "GB", "United Kingdom", "United_Kingdom", 32, true},
    {"UMI", "UM", "U.S. Minor Outlying Islands", "US_Minor_Outlying_Islands", 1, true},
    {"UGA", "UG", "Uganda", "Uganda", 0, true},
    {"UKR", "UA", "Ukraine", "Ukraine", 5, true},
    {"ARE", "AE", "United Arab Emirates", "United_Arab_Emirates", 33, true},
    {"USA", "US", "United States", "United_States", 3, true},
    {"URY", "UY", "Uruguay", "Uruguay", 15, true},
    {"UZB", "UZ", "Uzbekistan", "Uzbekistan", 2, true},
    {"VUT", "VU", "Vanuatu", "Vanuatu", 0, true},
    {"VEN", "VE", "Venezuela", "Venezuela (Bolivarian Republic of)", 18, true},
    {"VNM", "VN", "Viet Nam", "Viet_Nam", 5, true},
    {"VGB", "VG", "Virgin Islands (British)", "British_Virgin_Islands", 2, true},
    {"VIR", "VI", "Virgin Islands (U.S.)", "US_Virgin_Islands", 3, true},
    {"WLF", "WF", "Wallis and Futuna", "Wallis_and_Futuna", 1, true},
    {"ESH", "EH", "Western Sahara", "Western_Sahara", 1, true},
    {"YEM", "YE", "Yemen", "Yemen", 2, true},
    {"ZMB", "ZM", "Zambia", "Zambia", 2, true},
    {"ZWE", "ZW", "Zimbabwe", "Zimbabwe", 0, true},
};

std::string upper(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string localizedRegionName(const std::string& alpha2, const std::string& variableName) {
  if (alpha2 == "_W") return platform::strings::localized("common_worldwide");
  icu::UnicodeString name;
  icu::Locale("", alpha2.c_str()).getDisplayCountry(icu::Locale::getDefault(), name);
  std::string text = toUtf8(name);
  // ICU echoes the code back when it has no name for it.
  if (!text.empty() && text != alpha2) return text;
  return platform::strings::localized("unknown_country") + " (" + variableName + ")";
}

}  // namespace

const std::vector<std::string_view>& addressLabelNames() {
  static const std::vector<std::string_view> names{
      "street1",  "street2",  "suburb",   "neighborhood", "area",       "city",       "township", "town",
      "island",   "postalDistrict", "district", "county", "state",    "province",   "department", "prefecture",
      "governorate", "region", "subjectOfFederation", "postalCode", "zipCode", "country"};
  return names;
}

bool isAddressLabelName(std::string_view name) {
  const auto& names = addressLabelNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

TavrineCountry TavrineCountry::make(std::string alpha3Code, std::string englishName, std::string alpha2Code,
                                    std::string variableName, std::vector<std::string> addressLabels,
                                    bool preferesAscendingAddressScope) {
  TavrineCountry c;
  c.localizedName = localizedRegionName(alpha2Code, variableName);
  c.englishName = std::move(englishName);
  c.alpha3Code = std::move(alpha3Code);
  c.alpha2Code = std::move(alpha2Code);
  c.variableName = std::move(variableName);
  c.unknownAddressFields = addressLabels.empty();
  if (c.unknownAddressFields) addressLabels = {"street1", "street2", "city", "province", "postalCode"};
  addressLabels.emplace_back("country");
  c.addressLabels = std::move(addressLabels);
  c.preferesAscendingAddressScope = preferesAscendingAddressScope;
  return c;
}

const TavrineCountry& TavrineCountry::worldwide() {
  static const TavrineCountry c = make("_WW", "Worldwide", "_W", "Worldwide", {}, true);
  return c;
}

const TavrineCountry& TavrineCountry::unknownCountry() {
  static const TavrineCountry c = make("_UK", "Unknown Country", "_U", "Unknown", {}, true);
  return c;
}

const LegacyCountryProviderImpl& LegacyCountryProviderImpl::shared() {
  static const LegacyCountryProviderImpl instance;
  return instance;
}

const std::unordered_map<std::string, TavrineCountry>& LegacyCountryProviderImpl::allKnownCountries() const {
  // Built once, also when several threads read it first together.
  static const std::unordered_map<std::string, TavrineCountry> table = [] {
    std::unordered_map<std::string, TavrineCountry> out;
    out.reserve(std::size(kCountryRows));
    for (const CountryRow& r : kCountryRows)
      out.emplace(r.alpha2, TavrineCountry::make(r.alpha3, r.englishName, r.alpha2, r.variableName,
                                                 countryLayouts()[static_cast<std::size_t>(r.layout)], r.ascending));
    return out;
  }();
  return table;
}

const TavrineCountry& LegacyCountryProviderImpl::country(std::string_view alpha3Code) const {
  const std::string code = upper(alpha3Code);
  for (const auto& [alpha2, c] : allKnownCountries()) {
    if (upper(c.alpha3Code) == code) return c;
  }
  return alpha3Code == "_WW" ? TavrineCountry::worldwide() : TavrineCountry::unknownCountry();
}

const TavrineCountry& LegacyCountryProviderImpl::countryByAlpha2(std::string_view alpha2Code) const {
  const std::string code = upper(alpha2Code);
  const auto& all = allKnownCountries();
  if (auto it = all.find(code); it != all.end()) return it->second;
  return code == "_W" ? TavrineCountry::worldwide() : TavrineCountry::unknownCountry();
}

const TavrineCountry& LegacyCountryProviderImpl::countryForLocale(std::string_view localeId) const {
  const std::string region = icu::Locale(std::string(localeId).c_str()).getCountry();
  if (region.empty()) return TavrineCountry::unknownCountry();
  const auto& all = allKnownCountries();
  if (auto it = all.find(upper(region)); it != all.end()) return it->second;
  return TavrineCountry::unknownCountry();
}

}  // namespace tavrine
