#pragma once
// The content type of a local file as the file-type table names it: by its
// extension where the table knows it, else by what the desktop's MIME
// database finds in its name and contents.

#include <optional>
#include <string>

namespace tavrine {

std::optional<std::string> fileContentType(const std::string& path);

}  // namespace tavrine
