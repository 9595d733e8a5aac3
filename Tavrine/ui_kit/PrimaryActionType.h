/*
 * Both mappings are constexpr switches over the same enumeration, so a tag or a key can be
 * computed at compile time and without allocating.
 */
#pragma once
// The kinds of primary button a screen asks for, with their bar tags and texts.

#include <string_view>

namespace tavrine {

enum class PrimaryActionType { done, save, apply, next, submit, start, send };

constexpr int tag(PrimaryActionType type) {
  switch (type) {
    case PrimaryActionType::done: return 44;
    case PrimaryActionType::save: return 58;
    case PrimaryActionType::apply: return 92;
    case PrimaryActionType::next: return 5;
    case PrimaryActionType::submit: return 33;
    case PrimaryActionType::start: return 14;
    case PrimaryActionType::send: return 39;
  }
  // Reached only by a value that is no enumerator, such as one cast from an integer; 0 is none of
  // the tags above.
  return 0;
}

constexpr std::string_view localizationKey(PrimaryActionType type) {
  switch (type) {
    case PrimaryActionType::done: return "common_done";
    case PrimaryActionType::save: return "common_save";
    case PrimaryActionType::apply: return "common_apply";
    case PrimaryActionType::next: return "common_next";
    case PrimaryActionType::submit: return "title_submit";
    case PrimaryActionType::start: return "title_start";
    case PrimaryActionType::send: return "title_send";
  }
  // An empty view for such a value; the other returns view string literals, which stay valid.
  return {};
}

}  // namespace tavrine
