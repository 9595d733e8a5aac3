#pragma once
// The JSON form of a repository-tree listing: the listed tree, its entries
// and each entry's type (an object of "stringValue" and "value"). Every key
// is required; reading is all or nothing. No request of the program asks
// for one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrine {

struct GithubFileType {
  std::string stringValue;
  std::int64_t value = 0;
  friend bool operator==(const GithubFileType&, const GithubFileType&) = default;
};

struct GithubFileContent {
  std::string path;
  std::string mode;
  GithubFileType type;
  std::int64_t size = 0;
  std::string sha;
  std::string url;
  friend bool operator==(const GithubFileContent&, const GithubFileContent&) = default;
};

struct FolderResponse {
  std::string sha;
  std::string url;
  std::vector<GithubFileContent> tree;
  bool truncated = false;
  friend bool operator==(const FolderResponse&, const FolderResponse&) = default;
};

// Throws DecodingError.
FolderResponse decodeFolderResponse(std::string_view json);
std::vector<FolderResponse> decodeFolderResponses(std::string_view json);
std::string encode(const FolderResponse& folder);

std::size_t hashValue(const FolderResponse& folder);

}  // namespace tavrine
