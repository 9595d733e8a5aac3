#pragma once
// The JSON records of the backend's Git endpoints: a repository and a branch
// of the listings, the pull-request request and its answer. Reading is
// strict: a missing required member or one of another type fails the whole
// answer (DecodingError); members not named are ignored.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrine {

struct RepositoryResponse {
  std::int64_t id = 0;
  std::string url;
  std::string name;
  std::string owner;
  bool isPrivate = false;
  std::string defaultBranchName;
  friend bool operator==(const RepositoryResponse&, const RepositoryResponse&) = default;
};

struct BranchResponse {
  std::optional<std::string> label;  // absent or null: none
  std::optional<std::string> reference;
  std::string name;
  std::string referenceSha;
  bool isProtected = false;
  std::string url;
  friend bool operator==(const BranchResponse&, const BranchResponse&) = default;
};

struct GithubCreatePRRequest {
  std::int64_t repositoryId = 0;
  std::string sourceBranchName;
  std::string newBranchName;
  std::string zippedFilePath;
  std::string prTitle;
  std::string authorName;
  std::string authorEmail;
  std::string tavrineProjectName;
  std::string labelName;
  std::string labelColorInHex = "345BE1";
  friend bool operator==(const GithubCreatePRRequest&, const GithubCreatePRRequest&) = default;
};

struct GitubCreatePRResponse {
  std::int64_t repositoryId = 0;
  std::string prUrl;
  std::string title;
  std::string body;
  std::int64_t createdAt = 0;
  std::int64_t prNumber = 0;
  // What the backend says of the branch it made, when it is not the one asked for ("message").
  std::string note;
  friend bool operator==(const GitubCreatePRResponse&, const GitubCreatePRResponse&) = default;
};

// A JSON array of the record; anything else fails.
std::vector<RepositoryResponse> decodeRepositories(std::string_view json);
std::vector<BranchResponse> decodeBranches(std::string_view json);
GitubCreatePRResponse decodeCreatePRResponse(std::string_view json);
GithubCreatePRRequest decodeCreatePRRequest(std::string_view json);

// Compact JSON; a branch without label or reference leaves the key out.
std::string encode(const RepositoryResponse& repository);
std::string encode(const BranchResponse& branch);
std::string encode(const GithubCreatePRRequest& request);
std::string encode(const GitubCreatePRResponse& response);

}  // namespace tavrine
