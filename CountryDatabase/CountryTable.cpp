// The built-in table: one row per officially assigned ISO 3166-1 alpha-2
// code. Each record is built on its first request and then shared.
#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <span>

#include "CountryDatabase/Country.h"
#include "CountryDatabase/CountryTable.h"
#include "platform/sync/Mutex.h"

namespace tavrine::countries {

namespace {

using L = AddressLabel;

// In these lists the order is data: recordAt copies a list front to back into the record. Some
// lists hold the same labels in another order and must stay apart. For example,
// kStreet1Street2CityPostalDistrictPostalCode (JO, KZ) and
// kStreet1Street2PostalDistrictPostalCodeCity (DO) differ only in where the city stands. The rows
// refer to the lists, so a change to one of them reaches each country that names it.
constexpr AddressLabel kBasic[] = {L::street1, L::street2, L::city};
// FR and HU both use this list but differ in the last column of their rows, so that flag cannot be
// worked out from the labels and has to be set row by row.
constexpr AddressLabel kPostal[] = {L::street1, L::street2, L::city, L::postalCode};
// Despite its name nothing falls back to this list: a row gets it only by naming it, as CA and IT
// do.
constexpr AddressLabel kDefault[] = {L::street1, L::street2, L::city, L::province, L::postalCode};
// state and zipCode are labels of their own, not other spellings of province and postalCode. A
// search for postalCode in the US record finds nothing, so code that looks for a postal field has
// to consider both labels.
constexpr AddressLabel kStateZip[] = {L::street1, L::street2, L::city, L::state, L::zipCode};
// An array cannot have zero elements in standard C++, so the empty list is a span. Rows such as AQ
// and AX use it, and their records end up with an empty label vector. Code that reads the labels
// must therefore not assume that there is a first one.
constexpr std::span<const AddressLabel> kNone{};
// Holds the same five labels as kDefault with the street lines moved to the end. KR uses it, and
// its row also has false in the last column.
constexpr AddressLabel kPostalCodeProvinceCityStreet1Street2[] = {L::postalCode, L::province, L::city, L::street1, L::street2};
// From here on the name spells out the labels in their order, so a row can be read without looking
// up its list. Keep the two in step: another order or another label calls for a list with another
// name.
constexpr AddressLabel kStreet1Street2AreaCity[] = {L::street1, L::street2, L::area, L::city};
constexpr AddressLabel kStreet1Street2CityCountyPostalCode[] = {L::street1, L::street2, L::city, L::county, L::postalCode};
constexpr AddressLabel kStreet1Street2CityCountyPrefecturePostalCode[] = {L::street1, L::street2, L::city, L::county, L::prefecture, L::postalCode};
// The same labels as kStreet1Street2PostalCodeCityDepartment, which puts the postal code before
// the city. CO uses this one; HN, NI, SV and UY use the other.
constexpr AddressLabel kStreet1Street2CityDepartmentPostalCode[] = {L::street1, L::street2, L::city, L::department, L::postalCode};
constexpr AddressLabel kStreet1Street2CityDistrict[] = {L::street1, L::street2, L::city, L::district};
constexpr AddressLabel kStreet1Street2CityIsland[] = {L::street1, L::street2, L::city, L::island};
// Shared by IN, MX, MY, NG and VE. If one of them needs another order, give its row another list
// instead of editing this one.
constexpr AddressLabel kStreet1Street2CityPostalCodeState[] = {L::street1, L::street2, L::city, L::postalCode, L::state};
constexpr AddressLabel kStreet1Street2CityPostalDistrictPostalCode[] = {L::street1, L::street2, L::city, L::postalDistrict, L::postalCode};
constexpr AddressLabel kStreet1Street2CityProvince[] = {L::street1, L::street2, L::city, L::province};
constexpr AddressLabel kStreet1Street2CityRegionPostalCode[] = {L::street1, L::street2, L::city, L::region, L::postalCode};
constexpr AddressLabel kStreet1Street2CitySubjectOfFederationPostalCode[] = {L::street1, L::street2, L::city, L::subjectOfFederation, L::postalCode};
// There is no city here, nor in several of the lists below, such as those ending in island,
// governorate or region and district. A reader of the labels cannot count on finding a city in
// every country that has an address.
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
// Has the labels of kStreet1Street2DistrictCityPostalCode with the postal code moved ahead of the
// district and the city.
constexpr AddressLabel kStreet1Street2PostalCodeDistrictCity[] = {L::street1, L::street2, L::postalCode, L::district, L::city};
constexpr AddressLabel kStreet1Street2PostalDistrictPostalCodeCity[] = {L::street1, L::street2, L::postalDistrict, L::postalCode, L::city};
constexpr AddressLabel kStreet1Street2RegionDistrict[] = {L::street1, L::street2, L::region, L::district};
constexpr AddressLabel kStreet1Street2SuburbCityPostalCode[] = {L::street1, L::street2, L::suburb, L::city, L::postalCode};
constexpr AddressLabel kStreet1Street2SuburbStatePostalCode[] = {L::street1, L::street2, L::suburb, L::state, L::postalCode};
constexpr AddressLabel kStreet1Street2TownCountyPostalCode[] = {L::street1, L::street2, L::town, L::county, L::postalCode};
// Like the KR list it begins with the code and ends with the street lines, but here the code is
// zipCode and not postalCode. TW uses it.
constexpr AddressLabel kZipCodeCountyTownshipStreet1Street2[] = {L::zipCode, L::county, L::township, L::street1, L::street2};

using Row = CountryTableRow;

// Mexico writes its postal code before the state: the state follows it here.
constexpr Row kRows[] = {
    {"AD", "AND", "Andorra", "Andorra", kPostal, true},
    {"AE", "ARE", "United Arab Emirates", "United_Arab_Emirates", kStreet1Street2AreaCity, true},
    {"AF", "AFG", "Afghanistan", "Afghanistan", kBasic, true},
    {"AG", "ATG", "Antigua and Barbuda", "Antigua_and_Barbuda", kBasic, true},
    {"AI", "AIA", "Anguilla", "Anguilla", kStreet1Street2District, true},
    {"AL", "ALB", "Albania", "Albania", kBasic, true},
    {"AM", "ARM", "Armenia", "Armenia", kPostal, true},
    {"AO", "AGO", "Angola", "Angola", kBasic, true},
    {"AQ", "ATA", "Antarctica", "Antarctica", kNone, true},
    {"AR", "ARG", "Argentina", "Argentina", kDefault, true},
    {"AS", "ASM", "American Samoa", "American_Samoa", kStateZip, true},
    {"AT", "AUT", "Austria", "Austria", kPostal, true},
    {"AU", "AUS", "Australia", "Australia", kStreet1Street2SuburbStatePostalCode, true},
    {"AW", "ABW", "Aruba", "Aruba", kBasic, true},
    {"AX", "ALA", "Åland Islands", "Aland_Islands", kNone, true},
    {"AZ", "AZE", "Azerbaijan", "Azerbaijan", kPostal, true},
    {"BA", "BIH", "Bosnia and Herzegovina", "Bosnia and Herzegovina", kPostal, true},
    {"BB", "BRB", "Barbados", "Barbados", kBasic, true},
    {"BD", "BGD", "Bangladesh", "Bangladesh", kPostal, true},
    {"BE", "BEL", "Belgium", "Belgium", kPostal, true},
    {"BF", "BFA", "Burkina Faso", "Burkina_Faso", kPostal, true},
    {"BG", "BGR", "Bulgaria", "Bulgaria", kPostal, true},
    {"BH", "BHR", "Bahrain", "Bahrain", kPostal, true},
    {"BI", "BDI", "Burundi", "Burundi", kBasic, true},
    {"BJ", "BEN", "Benin", "Benin", kBasic, true},
    {"BL", "BLM", "Saint Barthélemy", "Saint_Barthelemy", kPostal, true},
    {"BM", "BMU", "Bermuda", "Bermuda", kPostal, true},
    {"BN", "BRN", "Brunei Darussalam", "Brunei", kPostal, true},
    {"BO", "BOL", "Bolivia", "Bolivia (Plurinational State of)", kPostal, true},
    {"BQ", "BES", "Bonaire, Sint Eustatius and Saba", "Bonaire_Sint_Eustatius_and_Saba", kStreet1Street2CityIsland, true},
    {"BR", "BRA", "Brazil", "Brazil", kStreet1Street2NeighborhoodCityStatePostalCode, true},
    {"BS", "BHS", "Bahamas", "Bahamas", kStreet1Street2CityIsland, true},
    {"BT", "BTN", "Bhutan", "Bhutan", kBasic, true},
    {"BV", "BVT", "Bouvet Island", "Bouvet_Island", kNone, true},
    {"BW", "BWA", "Botswana", "Botswana", kBasic, true},
    {"BY", "BLR", "Belarus", "Belarus", kDefault, true},
    {"BZ", "BLZ", "Belize", "Belize", kStreet1Street2CityProvince, true},
    {"CA", "CAN", "Canada", "Canada", kDefault, true},
    {"CC", "CCK", "Cocos Islands", "Cocos_Islands", kNone, true},
    {"CD", "COD", "Congo Democratic Republic", "Congo_Democratic_Republic", kBasic, true},
    {"CF", "CAF", "Central African Republic", "Central_African_Republic", kBasic, true},
    {"CG", "COG", "Congo", "Congo", kPostal, true},
    {"CH", "CHE", "Switzerland", "Switzerland", kPostal, true},
    {"CI", "CIV", "Côte d'Ivoire", "Cote_d_Ivoire", kPostal, true},
    {"CK", "COK", "Cook Islands", "Cook_Islands", kStreet1Street2Island, true},
    {"CL", "CHL", "Chile", "Chile", kPostal, true},
    {"CM", "CMR", "Cameroon", "Cameroon", kBasic, true},
    {"CN", "CHN", "China", "China", kStreet1Street2DistrictCityProvincePostalCode, false},
    {"CO", "COL", "Colombia", "Colombia", kStreet1Street2CityDepartmentPostalCode, true},
    {"CR", "CRI", "Costa Rica", "Costa_Rica", kPostal, true},
    {"CU", "CUB", "Cuba", "Cuba", kPostal, true},
    {"CV", "CPV", "Cape Verde", "Cape_Verde", kPostal, true},
    {"CW", "CUW", "Curaçao", "Curacao", kBasic, true},
    {"CX", "CXR", "Christmas Island", "Christmas_Island", kNone, true},
    {"CY", "CYP", "Cyprus", "Cyprus", kPostal, true},
    {"CZ", "CZE", "Czechia", "Czechia", kPostal, true},
    {"DE", "DEU", "Germany", "Germany", kPostal, true},
    {"DJ", "DJI", "Djibouti", "Djibouti", kBasic, true},
    {"DK", "DNK", "Denmark", "Denmark", kPostal, true},
    {"DM", "DMA", "Dominica", "Dominica", kBasic, true},
    {"DO", "DOM", "Dominican Republic", "Dominican_Republic", kStreet1Street2PostalDistrictPostalCodeCity, true},
    {"DZ", "DZA", "Algeria", "Algeria", kPostal, true},
    {"EC", "ECU", "Ecuador", "Ecuador", kPostal, true},
    {"EE", "EST", "Estonia", "Estonia", kPostal, true},
    {"EG", "EGY", "Egypt", "Egypt", kStreet1Street2DistrictGovernorate, true},
    {"EH", "ESH", "Western Sahara", "Western_Sahara", kNone, true},
    {"ER", "ERI", "Eritrea", "Eritrea", kBasic, true},
    {"ES", "ESP", "Spain", "Spain", kDefault, true},
    {"ET", "ETH", "Ethiopia", "Ethiopia", kPostal, true},
    {"FI", "FIN", "Finland", "Finland", kPostal, true},
    {"FJ", "FJI", "Fiji", "Fiji", kStreet1Street2CityIsland, true},
    {"FK", "FLK", "Falkland Islands", "Falkland_Islands", kPostal, true},
    {"FM", "FSM", "Micronesia", "Micronesia", kStateZip, true},
    {"FO", "FRO", "Faroe Islands", "Faroe_Islands", kPostal, true},
    {"FR", "FRA", "France", "France", kPostal, true},
    {"GA", "GAB", "Gabon", "Gabon", kPostal, true},
    {"GB", "GBR", "United Kingdom", "United_Kingdom", kStreet1Street2TownCountyPostalCode, true},
    {"GD", "GRD", "Grenada", "Grenada", kBasic, true},
    {"GE", "GEO", "Georgia", "Georgia", kPostal, true},
    {"GF", "GUF", "French Guiana", "French_Guiana", kPostal, true},
    {"GG", "GGY", "Guernsey", "Guernsey", kNone, true},
    {"GH", "GHA", "Ghana", "Ghana", kBasic, true},
    {"GI", "GIB", "Gibraltar", "Gibraltar", kPostal, true},
    {"GL", "GRL", "Greenland", "Greenland", kPostal, true},
    {"GM", "GMB", "Gambia", "Gambia", kBasic, true},
    {"GN", "GIN", "Guinea", "Guinea", kPostal, true},
    {"GP", "GLP", "Guadeloupe", "Guadeloupe", kPostal, true},
    {"GQ", "GNQ", "Equatorial Guinea", "Equatorial_Guinea", kBasic, true},
    {"GR", "GRC", "Greece", "Greece", kPostal, true},
    {"GS", "SGS", "South_Georgia_and_Sandwich_Islands", "South_Georgia_and_Sandwich_Islands", kPostal, true},
    {"GT", "GTM", "Guatemala", "Guatemala", kPostal, true},
    {"GU", "GUM", "Guam", "Guam", kStateZip, true},
    {"GW", "GNB", "Guinea-Bissau", "Guinea_Bissau", kPostal, true},
    {"GY", "GUY", "Guyana", "Guyana", kBasic, true},
    {"HK", "HKG", "Hong Kong", "Hong_Kong", kStreet1Street2RegionDistrict, false},
    {"HM", "HMD", "Heard_Island_and_McDonald_Islands", "Heard_Island_and_McDonald_Islands", kNone, true},
    {"HN", "HND", "Honduras", "Honduras", kStreet1Street2PostalCodeCityDepartment, true},
    {"HR", "HRV", "Croatia", "Croatia", kPostal, true},
    {"HT", "HTI", "Haiti", "Haiti", kPostal, true},
    {"HU", "HUN", "Hungary", "Hungary", kPostal, false},
    {"ID", "IDN", "Indonesia", "Indonesia", kDefault, true},
    {"IE", "IRL", "Ireland", "Ireland", kStreet1Street2CityCountyPostalCode, true},
    {"IL", "ISR", "Israel", "Israel", kPostal, true},
    {"IM", "IMN", "Isle of Man", "Isle_of_Man", kPostal, true},
    {"IN", "IND", "India", "India", kStreet1Street2CityPostalCodeState, true},
    {"IO", "IOT", "British Indian Ocean Territory", "British_Indian_Ocean_Territory", kNone, true},
    {"IQ", "IRQ", "Iraq", "Iraq", kPostal, true},
    {"IR", "IRN", "Iran", "Iran", kPostal, true},
    {"IS", "ISL", "Iceland", "Iceland", kPostal, true},
    {"IT", "ITA", "Italy", "Italy", kDefault, true},
    {"JE", "JEY", "Jersey", "Jersey", kNone, true},
    {"JM", "JAM", "Jamaica", "Jamaica", kPostal, true},
    {"JO", "JOR", "Jordan", "Jordan", kStreet1Street2CityPostalDistrictPostalCode, true},
    {"JP", "JPN", "Japan", "Japan", kStreet1Street2CityCountyPrefecturePostalCode, false},
    {"KE", "KEN", "Kenya", "Kenya", kPostal, true},
    {"KG", "KGZ", "Kyrgyzstan", "Kyrgyzstan", kPostal, false},
    {"KH", "KHM", "Cambodia", "Cambodia", kPostal, true},
    {"KI", "KIR", "Kiribati", "Kiribati", kStreet1Street2CityIsland, true},
    {"KM", "COM", "Comoros", "Comoros", kBasic, true},
    {"KN", "KNA", "Saint Kitts and Nevis", "Saint_Kitts_and_Nevis", kStreet1Street2PostalCodeCityIsland, true},
    {"KP", "PRK", "North Korea", "North_Korea", kStreet1Street2CityProvince, false},
    {"KR", "KOR", "South Korea", "South_Korea", kPostalCodeProvinceCityStreet1Street2, false},
    {"KW", "KWT", "Kuwait", "Kuwait", kDefault, true},
    {"KY", "CYM", "Cayman Islands", "Cayman_Islands", kStreet1Street2Island, true},
    {"KZ", "KAZ", "Kazakhstan", "Kazakhstan", kStreet1Street2CityPostalDistrictPostalCode, true},
    {"LA", "LAO", "Lao", "Lao", kPostal, true},
    {"LB", "LBN", "Lebanon", "Lebanon", kPostal, true},
    {"LC", "LCA", "Saint Lucia", "Saint_Lucia", kBasic, true},
    {"LI", "LIE", "Liechtenstein", "Liechtenstein", kPostal, true},
    {"LK", "LKA", "Sri Lanka", "Sri_Lanka", kPostal, true},
    {"LR", "LBR", "Liberia", "Liberia", kPostal, true},
    {"LS", "LSO", "Lesotho", "Lesotho", kPostal, true},
    {"LT", "LTU", "Lithuania", "Lithuania", kPostal, true},
    {"LU", "LUX", "Luxembourg", "Luxembourg", kPostal, true},
    {"LV", "LVA", "Latvia", "Latvia", kPostal, true},
    {"LY", "LBY", "Libya", "Libya", kBasic, true},
    {"MA", "MAR", "Morocco", "Morocco", kPostal, true},
    {"MC", "MCO", "Monaco", "Monaco", kPostal, true},
    {"MD", "MDA", "Moldova", "Moldova", kPostal, true},
    {"ME", "MNE", "Montenegro", "Montenegro", kPostal, true},
    {"MF", "MAF", "Saint Martin", "Saint_Martin", kPostal, true},
    {"MG", "MDG", "Madagascar", "Madagascar", kPostal, true},
    {"MH", "MHL", "Marshall Islands", "Marshall_Islands", kPostal, true},
    {"MK", "MKD", "North Macedonia", "North_Macedonia", kPostal, true},
    {"ML", "MLI", "Mali", "Mali", kBasic, true},
    {"MM", "MMR", "Myanmar", "Myanmar", kPostal, true},
    {"MN", "MNG", "Mongolia", "Mongolia", kPostal, true},
    {"MO", "MAC", "Macao", "Macao", kStreet1Street2DistrictCity, false},
    {"MP", "MNP", "Northern Mariana Islands", "Northern_Mariana_Islands", kNone, true},
    {"MQ", "MTQ", "Martinique", "Martinique", kPostal, true},
    {"MR", "MRT", "Mauritania", "Mauritania", kBasic, true},
    {"MS", "MSR", "Montserrat", "Montserrat", kPostal, true},
    {"MT", "MLT", "Malta", "Malta", kPostal, true},
    {"MU", "MUS", "Mauritius", "Mauritius", kPostal, true},
    {"MV", "MDV", "Maldives", "Maldives", kPostal, true},
    {"MW", "MWI", "Malawi", "Malawi", kPostal, true},
    {"MX", "MEX", "Mexico", "Mexico", kStreet1Street2CityPostalCodeState, true},
    {"MY", "MYS", "Malaysia", "Malaysia", kStreet1Street2CityPostalCodeState, true},
    {"MZ", "MOZ", "Mozambique", "Mozambique", kDefault, true},
    {"NA", "NAM", "Namibia", "Namibia", kBasic, true},
    {"NC", "NCL", "New Caledonia", "New_Caledonia", kPostal, true},
    {"NE", "NER", "Niger", "Niger", kPostal, true},
    {"NF", "NFK", "Norfolk Island", "Norfolk_Island", kNone, true},
    {"NG", "NGA", "Nigeria", "Nigeria", kStreet1Street2CityPostalCodeState, true},
    {"NI", "NIC", "Nicaragua", "Nicaragua", kStreet1Street2PostalCodeCityDepartment, true},
    {"NL", "NLD", "Netherlands", "Netherlands", kPostal, true},
    {"NO", "NOR", "Norway", "Norway", kPostal, true},
    {"NP", "NPL", "Nepal", "Nepal", kPostal, true},
    {"NR", "NRU", "Nauru", "Nauru", kStreet1Street2District, true},
    {"NU", "NIU", "Niue", "Niue", kNone, true},
    {"NZ", "NZL", "New Zealand", "New_Zealand", kStreet1Street2SuburbCityPostalCode, true},
    {"OM", "OMN", "Oman", "Oman", kDefault, true},
    {"PA", "PAN", "Panama", "Panama", kDefault, true},
    {"PE", "PER", "Peru", "Peru", kPostal, true},
    {"PF", "PYF", "French Polynesia", "French_Polynesia", kStreet1Street2PostalCodeCityIsland, true},
    {"PG", "PNG", "Papua New Guinea", "Papua_New_Guinea", kDefault, true},
    {"PH", "PHL", "Philippines", "Philippines", kStreet1Street2DistrictCityPostalCode, true},
    {"PK", "PAK", "Pakistan", "Pakistan", kPostal, true},
    {"PL", "POL", "Poland", "Poland", kPostal, true},
    {"PM", "SPM", "Saint Pierre and Miquelon", "Saint_Pierre_and_Miquelon", kNone, true},
    {"PN", "PCN", "Pitcairn", "Pitcairn", kNone, true},
    {"PR", "PRI", "Puerto Rico", "Puerto_Rico", kStateZip, true},
    {"PS", "PSE", "Palestine", "Palestine", kPostal, true},
    {"PT", "PRT", "Portugal", "Portugal", kPostal, true},
    {"PW", "PLW", "Palau", "Palau", kStateZip, true},
    {"PY", "PRY", "Paraguay", "Paraguay", kPostal, true},
    {"QA", "QAT", "Qatar", "Qatar", kPostal, true},
    {"RE", "REU", "Réunion", "Reunion", kPostal, true},
    {"RO", "ROU", "Romania", "Romania", kPostal, true},
    {"RS", "SRB", "Serbia", "Serbia", kPostal, true},
    {"RU", "RUS", "Russian Federation", "Russia", kStreet1Street2CitySubjectOfFederationPostalCode, true},
    {"RW", "RWA", "Rwanda", "Rwanda", kBasic, true},
    {"SA", "SAU", "Saudi Arabia", "Saudi_Arabia", kStreet1Street2DistrictCityPostalCode, true},
    {"SB", "SLB", "Solomon Islands", "Solomon_Islands", kBasic, true},
    {"SC", "SYC", "Seychelles", "Seychelles", kBasic, true},
    {"SD", "SDN", "Sudan", "Sudan", kPostal, true},
    {"SE", "SWE", "Sweden", "Sweden", kPostal, true},
    {"SG", "SGP", "Singapore", "Singapore", kPostal, true},
    {"SH", "SHN", "Saint Helena", "Saint_Helena", kPostal, true},
    {"SI", "SVN", "Slovenia", "Slovenia", kPostal, true},
    {"SJ", "SJM", "Svalbard and Jan Mayen", "Svalbard_and_Jan_Mayen", kNone, true},
    {"SK", "SVK", "Slovakia", "Slovakia", kPostal, true},
    {"SL", "SLE", "Sierra Leone", "Sierra_Leone", kBasic, true},
    {"SM", "SMR", "San Marino", "San_Marino", kDefault, true},
    {"SN", "SEN", "Senegal", "Senegal", kPostal, true},
    {"SO", "SOM", "Somalia", "Somalia", kStreet1Street2CityRegionPostalCode, true},
    {"SR", "SUR", "Suriname", "Suriname", kStreet1Street2CityDistrict, true},
    {"SS", "SSD", "South Sudan", "South_Sudan", kPostal, true},
    {"ST", "STP", "Sao Tome and Principe", "Sao_Tome_and_Principe", kBasic, true},
    {"SV", "SLV", "El Salvador", "El_Salvador", kStreet1Street2PostalCodeCityDepartment, true},
    {"SX", "SXM", "Sint Maarten", "Sint_Maarten", kBasic, true},
    {"SY", "SYR", "Syrian Arab Republic", "Syrian Arab Republic", kPostal, true},
    {"SZ", "SWZ", "Swaziland", "Swaziland", kPostal, true},
    {"TC", "TCA", "Turks and Caicos Islands", "Turks_and_Caicos_Islands", kStreet1Street2Island, true},
    {"TD", "TCD", "Chad", "Chad", kBasic, true},
    {"TF", "ATF", "French Southern Territories", "French_Southern_Territories", kNone, true},
    {"TG", "TGO", "Togo", "Togo", kBasic, true},
    {"TH", "THA", "Thailand", "Thailand", kStreet1Street2DistrictProvincePostalCode, true},
    {"TJ", "TJK", "Tajikistan", "Tajikistan", kPostal, true},
    {"TK", "TKL", "Tokelau", "Tokelau", kNone, true},
    {"TL", "TLS", "Timor-Leste", "Timor_Leste", kBasic, true},
    {"TM", "TKM", "Turkmenistan", "Turkmenistan", kPostal, true},
    {"TN", "TUN", "Tunisia", "Tunisia", kPostal, true},
    {"TO", "TON", "Tonga", "Tonga", kBasic, true},
    {"TR", "TUR", "Turkey", "Turkey", kStreet1Street2PostalCodeDistrictCity, true},
    {"TT", "TTO", "Trinidad and Tobago", "Trinidad_and_Tobago", kBasic, true},
    {"TV", "TUV", "Tuvalu", "Tuvalu", kBasic, true},
    {"TW", "TWN", "Taiwan", "Taiwan (Province of China)", kZipCodeCountyTownshipStreet1Street2, false},
    {"TZ", "TZA", "Tanzania", "Tanzania", kBasic, true},
    {"UA", "UKR", "Ukraine", "Ukraine", kDefault, true},
    {"UG", "UGA", "Uganda", "Uganda", kBasic, true},
    {"UM", "UMI", "U.S. Minor Outlying Islands", "US_Minor_Outlying_Islands", kNone, true},
    {"US", "USA", "United States", "United_States", kStateZip, true},
    {"UY", "URY", "Uruguay", "Uruguay", kStreet1Street2PostalCodeCityDepartment, true},
    {"UZ", "UZB", "Uzbekistan", "Uzbekistan", kPostal, true},
    {"VA", "VAT", "Holy See", "Vatican", kPostal, true},
    {"VC", "VCT", "Saint Vincent and the Grenadines", "Saint_Vincent_and_the_Grenadines", kBasic, true},
    {"VE", "VEN", "Venezuela", "Venezuela (Bolivarian Republic of)", kStreet1Street2CityPostalCodeState, true},
    {"VG", "VGB", "Virgin Islands (British)", "British_Virgin_Islands", kPostal, true},
    {"VI", "VIR", "Virgin Islands (U.S.)", "US_Virgin_Islands", kStateZip, true},
    {"VN", "VNM", "Viet Nam", "Viet_Nam", kDefault, true},
    {"VU", "VUT", "Vanuatu", "Vanuatu", kBasic, true},
    {"WF", "WLF", "Wallis and Futuna", "Wallis_and_Futuna", kNone, true},
    {"WS", "WSM", "Samoa", "Samoa", kBasic, true},
    {"YE", "YEM", "Yemen", "Yemen", kPostal, true},
    {"YT", "MYT", "Mayotte", "Mayotte", kPostal, true},
    {"ZA", "ZAF", "South Africa", "South_Africa", kDefault, true},
    {"ZM", "ZMB", "Zambia", "Zambia", kPostal, true},
    {"ZW", "ZWE", "Zimbabwe", "Zimbabwe", kBasic, true},
};

// Taken from the table itself, so the slots below always match the rows in number. A row's
// position in kRows is also the index of its slot.
constexpr size_t kRowCount = std::size(kRows);
// A row lost or added by accident stops the build here. The check covers the number of rows only;
// their order by alpha-2 code is a separate rule, which the binary search in builtInCountry
// depends on.
static_assert(kRowCount == 249);

// Holds one record together with the flag that lets it be built just once. With a flag for each
// slot, threads that ask for different countries do not wait for each other.
struct Slot {
  std::once_flag once;
  std::shared_ptr<Country> country;
};

// A once_flag can be neither copied nor moved, so the array is created in place and handed out by
// reference. As a local static it exists from the first call on, which lets static initializers in
// other source files ask for a country before this one has been initialized.
std::array<Slot, kRowCount>& slots() {
  static std::array<Slot, kRowCount> all;
  return all;
}

// Counts the finished table records. It is atomic because slots with different flags may be filled
// at the same time, and a plain increment could then lose a count.
std::atomic<size_t> builtCount{0};

// Returns the shared record of one row and builds it if this is the first request. The index must
// be below kRowCount, as it is not checked here. Every later call with the same index gives a
// pointer to the same object, so changes made to a record through one pointer are seen by all its
// holders.
std::shared_ptr<Country> recordAt(size_t index) {
  Slot& slot = slots()[index];
  // Threads that ask for the same row at once wait here until one of them has built it. If
  // building throws, the flag stays unset and the next request tries again, with the slot still
  // empty.
  std::call_once(slot.once, [&] {
    const Row& row = kRows[index];
    // The constructor takes the alpha-3 code first and the alpha-2 code third, while a row begins
    // with the alpha-2 code. All of them are texts, so a mix-up would still compile. The strings
    // and labels are copied, which leaves the record independent of the constant table.
    slot.country = std::make_shared<Country>(std::string(row.alpha3), std::string(row.englishName),
                                             std::string(row.alpha2),
                                             std::vector<AddressLabel>(row.addressLabels.begin(), row.addressLabels.end()),
                                             row.preferesAscendingAddressScope);
    // Comes after the record has been built, so an attempt that throws is not counted, and it runs
    // once for each slot at most.
    builtCount.fetch_add(1);
  });
  // Needs no lock: call_once makes the finished write visible to each thread that returns from it,
  // and the pointer is not written again after that.
  return slot.country;
}

// A special record: built once, replaceable.
struct Special {
  // Guards country. A once_flag would not do here, because the pointer can be replaced at any time
  // while other threads read it.
  platform::Mutex mutex;
  std::shared_ptr<Country> country;
};

// The two special records need a function each, since a local static belongs to its function.
// Creation on first use keeps them independent of the order in which source files are initialized.
Special& worldwideSlot() {
  static Special s;
  return s;
}
Special& unknownSlot() {
  static Special s;
  return s;
}

// Returns the current record and builds the default one if the slot is empty. The texts are used
// only in that case; once a record is in place they have no effect. Their order, alpha-3 code,
// name, alpha-2 code, is the one the constructor expects.
std::shared_ptr<Country> read(Special& slot, const char* alpha3, const char* name, const char* alpha2) {
  platform::MutexLock lock(slot.mutex);
  // The test for null also covers a slot that was set to null: the next read fills it with a new
  // default record, so read does not return null.
  if (!slot.country) slot.country = std::make_shared<Country>(alpha3, name, alpha2, std::vector<AddressLabel>{}, true);
  // The returned pointer is copied while the lock is still held, since the lock is released only
  // after the return value has been made. The caller's copy keeps the record alive even if the
  // slot is replaced right afterwards.
  return slot.country;
}

// Replaces the record in the slot. Holders of the previous record keep it unchanged; only later
// reads see the new one. When two threads assign at the same time, the last one to take the lock
// wins.
void assign(Special& slot, std::shared_ptr<Country> country, const char* alpha3, const char* name,
            const char* alpha2) {
  // Makes sure that the default has been built before it is replaced. read takes and releases the
  // mutex itself, so this call must stay above the lock: below it, the same thread would lock the
  // mutex twice.
  read(slot, alpha3, name, alpha2);
  platform::MutexLock lock(slot.mutex);
  // If the slot held the last reference to the old record, that record is destroyed in this
  // statement, with the mutex still held.
  slot.country = std::move(country);
}

}  // namespace

// Gives all 249 table records in the order of their alpha-2 codes, without the worldwide and
// unknown ones. The first call builds whatever has not been built yet, so a caller that needs a
// single country does less work through builtInCountry.
const std::vector<std::shared_ptr<Country>>& builtInCountries() {
  // The list is filled once, even with several threads calling, and then stays as it is. If
  // filling it throws, the next call starts again and reuses the records that were already
  // finished.
  static const std::vector<std::shared_ptr<Country>> all = [] {
    std::vector<std::shared_ptr<Country>> records;
    records.reserve(kRowCount);
    // Going through recordAt makes these the same objects that builtInCountry returns. Code that
    // compares pointers, as the provider tests do for FR, relies on that.
    for (size_t i = 0; i < kRowCount; ++i) records.push_back(recordAt(i));
    return records;
  }();
  return all;
}

// Finds a record by its exact alpha-2 code, or returns null if there is none. Upper case matters:
// "fr" sorts after every row and is not found, so a caller with text of unknown case has to
// convert it first. The special codes "_W" and "_U" are not in the table and give null as well.
std::shared_ptr<Country> builtInCountry(std::string_view alpha2Code) {
  // The search halves the range at each step and is right only while kRows is sorted by alpha-2
  // code. A new row must go in at its sorted place; at the end of the table it could be missed and
  // could also hide others.
  const auto found = std::lower_bound(std::begin(kRows), std::end(kRows), alpha2Code,
                                      [](const Row& row, std::string_view code) { return row.alpha2 < code; });
  // lower_bound gives the first row that is not less than the code, which need not be a match.
  // "XX" stops at YE and "" stops at AD, so the codes have to be compared; "ZZ" runs past the last
  // row, which has to be tested before the row is read.
  if (found == std::end(kRows) || found->alpha2 != alpha2Code) return nullptr;
  // The distance from the start is the slot index: for "AF", the third row, it is 2.
  return recordAt(static_cast<size_t>(found - std::begin(kRows)));
}

// Tells how many table records have been built so far, from 0 up to 249, without building any
// itself. Asking twice for one country raises it by one only, and the worldwide and unknown
// records are not included. While other threads are building, the value may be out of date as soon
// as it is returned.
size_t builtCountryCount() { return builtCount.load(); }

// Gives a view of the constant rows and builds no records, so it suits code that needs only codes
// or names. The rows live as long as the program, and the view may be kept.
std::span<const CountryTableRow> countryTableRows() { return kRows; }

// The texts here and in setWorldwide have to agree, because whichever of the two runs first builds
// the default from its own. The same holds for the unknown pair below.
std::shared_ptr<Country> Country::worldwide() { return read(worldwideSlot(), "_WW", "Worldwide", "_W"); }
// The change is process-wide. A pointer taken from worldwide() earlier is then no longer equal to
// the one it returns, so code that compares against this record should fetch it again.
void Country::setWorldwide(std::shared_ptr<Country> country) {
  assign(worldwideSlot(), std::move(country), "_WW", "Worldwide", "_W");
}
std::shared_ptr<Country> Country::unknown() { return read(unknownSlot(), "_UK", "Unknown Country", "_U"); }
void Country::setUnknown(std::shared_ptr<Country> country) {
  // Passing null brings back a default at the next call of unknown(), as a new object and not the
  // earlier one.
  assign(unknownSlot(), std::move(country), "_UK", "Unknown Country", "_U");
}

}  // namespace tavrine::countries
