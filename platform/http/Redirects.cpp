/*
 * Decides whether a request may be repeated at a redirect's target. mayFollowRedirect first asks
 * carriesSecretOrBody about the request itself, then weighs the two addresses. The helpers cut
 * views out of the address text, and names and schemes are put in lower case before they are
 * compared.
 */
#include "platform/http/Redirects.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace platform::http {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values, hence the unsigned char.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view schemeOf(std::string_view url) {
  const auto colon = url.find("://");
  return colon == std::string_view::npos ? std::string_view() : url.substr(0, colon);
}

// "host:port" as the address gives it, with "user:password@" when it has one.
std::string_view authorityOf(std::string_view url) {
  const auto start = url.find("://");
  if (start == std::string_view::npos) return {};
  url.remove_prefix(start + 3);
  return url.substr(0, url.find_first_of("/?#"));
}

// A parameter whose name says it holds a key, token, signature or the like
// (an authorization request's public challenge does not).
bool secretName(const std::string& name) {
  // Matched as endings of a lower-case name, so "access_token" counts. "code" and "auth" must
  // match whole, which lets "code_challenge" through.
  static constexpr std::array<std::string_view, 12> kEndings = {
      "key", "token", "secret", "password", "passwd", "sig", "signature", "credential", "credentials", "session",
      "sessionid", "verifier"};
  if (name == "code" || name == "auth") return true;
  return std::any_of(kEndings.begin(), kEndings.end(), [&](std::string_view e) { return name.ends_with(e); });
}

bool queryNamesASecret(std::string_view url) {
  const auto q = url.find('?');
  if (q == std::string_view::npos) return false;
  std::string_view query = url.substr(q + 1);
  query = query.substr(0, query.find('#'));
  while (!query.empty()) {
    const auto amp = query.find('&');
    // The name ends at "=" or "&", whichever is first. In "flag&x=1" they sit at 6 and 4, giving
    // "flag"; when neither is found, the rest is the name.
    if (secretName(lower(query.substr(0, std::min(query.find('='), amp))))) return true;
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return false;
}

}  // namespace

bool carriesSecretOrBody(const HttpRequest& request) {
  if (!request.body.empty()) return true;
  if (request.method != Method::get && request.method != Method::head) return true;
  // A header missing from this list, such as Authorization or Cookie, counts as a secret.
  static constexpr std::array<std::string_view, 9> kPlain = {
      "accept", "accept-language", "accept-encoding", "user-agent", "cache-control",
      "if-none-match", "if-modified-since", "range", "content-type"};
  for (const auto& [name, value] : request.headers)
    if (std::find(kPlain.begin(), kPlain.end(), lower(name)) == kPlain.end()) return true;
  if (authorityOf(request.url).find('@') != std::string_view::npos) return true;
  return queryNamesASecret(request.url);
}

bool mayFollowRedirect(const HttpRequest& request, std::string_view from, std::string_view to) {
  if (carriesSecretOrBody(request)) return false;
  const std::string target = lower(schemeOf(to));
  // A target without "://" has an empty scheme and is refused here.
  if (target != "http" && target != "https") return false;
  if (lower(schemeOf(from)) == "https" && target != "https") return false;
  // Credentials a server writes into its redirect go nowhere either.
  if (authorityOf(to).find('@') != std::string_view::npos) return false;
  return true;
}

}  // namespace platform::http
