#pragma once
// Confines relative paths that come from records, file names, templates or
// other members to a base folder. Every such path goes through here.
// Pure functions; safe for concurrent use.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::fs {

// Joins `relative` ("a/b/c.png") to `base`. Refuses (nullopt, with the reason in
// `why`) an empty path, an absolute path, an empty, "." or ".." component, a
// backslash or a NUL. The result never leaves `base`.
std::optional<std::filesystem::path> confinePath(const std::filesystem::path& base, std::string_view relative,
                                                 std::string* why = nullptr);

// True when `component` is usable as one path component: non-empty, not "." or
// "..", without "/", "\" or NUL.
bool isSafeComponent(std::string_view component);

// Makes one component out of any text: separators, NUL and control characters
// become "_", a leading "." run becomes "_", an empty text becomes "_".
std::string sanitizeComponent(std::string_view text);

}  // namespace platform::fs
