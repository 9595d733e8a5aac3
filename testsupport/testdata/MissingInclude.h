// Uses std::string without including <string>: the check that every header
// compiles alone (scripts/check-locks) must refuse it.
#pragma once

inline std::string missingIncludeName() { return "missing"; }
