/*
 * Gives the module's name as a literal, valid throughout the run.
 */
#include "CountryDatabase/CountryDatabase.h"

namespace tavrine::countries {
const char* moduleName() { return "CountryDatabase"; }
}  // namespace tavrine::countries
