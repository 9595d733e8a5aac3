#pragma once
// Text with display attributes (fonts, colours, highlight marks) as runs
// over byte ranges of the UTF-8 text. Equality and hashing cover the
// characters and the runs. An immutable value; screens turn it into their
// own rich text.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

struct AttributeRun {
  std::size_t start = 0;
  std::size_t length = 0;
  std::string name;   // e.g. "foregroundColor", "font", "placeholder"
  std::string value;
  friend bool operator==(const AttributeRun&, const AttributeRun&) = default;
};

struct AttributedText {
  std::string string;
  std::vector<AttributeRun> runs;

  AttributedText() = default;
  // Plain text without attributes.
  AttributedText(std::string text) : string(std::move(text)) {}
  AttributedText(const char* text) : string(text) {}
  AttributedText(std::string text, std::vector<AttributeRun> attributes)
      : string(std::move(text)), runs(std::move(attributes)) {}

  // Defined once in the .cpp rather than in every unit that copies one.
  AttributedText(const AttributedText&);
  AttributedText(AttributedText&&) noexcept;
  AttributedText& operator=(const AttributedText&);
  AttributedText& operator=(AttributedText&&) noexcept;
  ~AttributedText();

  friend bool operator==(const AttributedText&, const AttributedText&);
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::AttributeRun> {
  std::size_t operator()(const tavrine::AttributeRun& r) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, r.start);
    tavrine::hashCombine(h, r.length);
    tavrine::hashCombine(h, r.name);
    tavrine::hashCombine(h, r.value);
    return h;
  }
};

template <>
struct std::hash<tavrine::AttributedText> {
  std::size_t operator()(const tavrine::AttributedText& t) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, t.string);
    tavrine::hashCombine(h, t.runs);
    return h;
  }
};
