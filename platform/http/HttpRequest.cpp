/*
 * Names the methods and implements header lookup and replacement, both through sameName so they
 * agree on which names are equal.
 */
#include "platform/http/HttpRequest.h"

#include <strings.h>

#include <algorithm>


namespace platform::http {

std::string_view methodName(Method method) {
  switch (method) {
    case Method::get: return "GET";
    case Method::head: return "HEAD";
    case Method::post: return "POST";
    case Method::put: return "PUT";
    case Method::patch: return "PATCH";
    case Method::del: return "DELETE";
  }
  return "GET";
}

namespace {
bool sameName(std::string_view a, std::string_view b) {
  // The views need not end in a null, so equal sizes come first and bound the comparison.
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}
}  // namespace

std::optional<std::string> findHeader(const Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (sameName(key, name)) return value;
  }
  return std::nullopt;
}

HttpRequest& HttpRequest::setHeader(std::string name, std::string value) {
  std::erase_if(headers, [&](const auto& h) { return sameName(h.first, name); });
  // Appending after the erase moves a replaced header to the end of the list.
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

}  // namespace platform::http
