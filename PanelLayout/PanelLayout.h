#pragma once
// The multi-panel window layout: a library of its own.
namespace tavrine::panels {
const char* moduleName();
}  // namespace tavrine::panels
