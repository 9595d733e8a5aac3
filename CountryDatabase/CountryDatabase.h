#pragma once
// The country module: a library of its own, used by the program through this
// folder's headers only.
namespace tavrine::countries {
// Name of the module, for diagnostics.
const char* moduleName();
}  // namespace tavrine::countries
