/*
 * Parses JSON with a limit on nesting. The four public readers share parsed(), which feeds the
 * library's SAX parser into a tree builder that counts open containers. Passing the limit ends the
 * parse just as a syntax error does: by parse_error or by a discarded value.
 */
#include "platform/json/ParseJson.h"

#include <istream>
#include <string>

namespace platform {
namespace {

using Json = nlohmann::json;

// The library's own tree builder, counting how deep it is.
class BoundedBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
 public:
  BoundedBuilder(Json& result, bool exceptions, std::size_t maxDepth)
      : json_sax_dom_parser(result, exceptions), exceptions_(exceptions), maxDepth_(maxDepth) {}

  // These hide the base functions; sax_parse is a template on the handler type, so it calls them.
  // A refused container does not reach the base.
  bool start_object(std::size_t size) { return deeper() && json_sax_dom_parser::start_object(size); }
  bool start_array(std::size_t size) { return deeper() && json_sax_dom_parser::start_array(size); }
  bool end_object() {
    --depth_;
    return json_sax_dom_parser::end_object();
  }
  bool end_array() {
    --depth_;
    return json_sax_dom_parser::end_array();
  }

 private:
  bool deeper() {
    // The limit is inclusive: with maxDepth 2, "[[" passes and the third "[" is refused.
    if (++depth_ <= maxDepth_) return true;
    if (exceptions_)
      throw Json::parse_error::create(
          101, 0, "the text nests more than " + std::to_string(maxDepth_) + " arrays and objects", nullptr);
    return false;
  }

  bool exceptions_;
  std::size_t maxDepth_;
  std::size_t depth_ = 0;
};

template <class Input>
Json parsed(Input&& in, bool exceptions, std::size_t maxDepth) {
  Json result;
  BoundedBuilder builder(result, exceptions, maxDepth);
  // Returning the discarded value keeps a partly built tree from the caller.
  if (!Json::sax_parse(std::forward<Input>(in), &builder) || builder.is_errored()) return Json(Json::value_t::discarded);
  return result;
}

}  // namespace

Json parseJson(std::string_view text, std::size_t maxDepth) { return parsed(text, true, maxDepth); }

Json parseJson(std::istream& in, std::size_t maxDepth) { return parsed(in, true, maxDepth); }

Json parseJsonOrDiscarded(std::string_view text, std::size_t maxDepth) { return parsed(text, false, maxDepth); }

Json parseJsonOrDiscarded(std::istream& in, std::size_t maxDepth) { return parsed(in, false, maxDepth); }

}  // namespace platform
