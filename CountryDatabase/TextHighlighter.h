#pragma once
// Small building blocks of the country list: marking search terms in a name,
// telling whether a colour looks bright, the footer row value and the
// selection message of a row.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CountryDatabase/Country.h"
#include "CountryDatabase/Terralogue.h"

namespace tavrine::countries {

// A marked range, in UTF-16 code units of the text.
struct HighlightRun {
  size_t location = 0;
  size_t length = 0;
  Rgba backgroundColor;
  double strokeWidth = -3.0;  // drawn filled and outlined: a bolder look
  bool operator==(const HighlightRun&) const = default;
};

struct HighlightedText {
  std::string text;
  std::vector<HighlightRun> runs;
  bool operator==(const HighlightedText&) const = default;
};

class TextHighlighter {
 public:
  virtual ~TextHighlighter() = default;
  virtual const std::optional<Rgba>& highlightColor() const = 0;
  virtual void setHighlightColor(std::optional<Rgba> color) = 0;
  // The first match of each term, case and diacritics ignored, in the user's
  // locale. Used from one thread at a time.
  virtual HighlightedText highlight(const std::string& text, const std::vector<std::string>& terms) const = 0;
};

class TextHighlighterImpl : public TextHighlighter {
 public:
  const std::optional<Rgba>& highlightColor() const override { return highlightColor_; }
  void setHighlightColor(std::optional<Rgba> color) override { highlightColor_ = color; }
  // Unset colour: the bundle's "color_search_text_background", else system yellow.
  HighlightedText highlight(const std::string& text, const std::vector<std::string>& terms) const override;

  static constexpr Rgba systemYellow{1.0, 0.8, 0.0, 1.0};

 private:
  std::optional<Rgba> highlightColor_;
};

// Weighted brightness of at least 128 of 255; false without components.
bool isPerceivedBright(const std::optional<Rgba>& color);

struct FooterViewModel {
  std::string id;
  std::string footerText;
  bool operator==(const FooterViewModel&) const = default;
};

struct IndexPath {
  std::int64_t section = 0;
  std::int64_t row = 0;
  bool operator==(const IndexPath&) const = default;
};

struct CellSelectionMeta {
  std::shared_ptr<Country> country;
  bool isSelected = false;
  IndexPath indexPath;
  bool performCellSelection = false;
  bool isInitiatedByUser = false;

  friend bool operator==(const CellSelectionMeta& a, const CellSelectionMeta& b) {
    return a.country && b.country && *a.country == *b.country && a.isSelected == b.isSelected &&
           a.indexPath == b.indexPath && a.performCellSelection == b.performCellSelection &&
           a.isInitiatedByUser == b.isInitiatedByUser;
  }
};

}  // namespace tavrine::countries

template <>
struct std::hash<tavrine::countries::FooterViewModel> {
  std::size_t operator()(const tavrine::countries::FooterViewModel& f) const {
    const std::size_t h = std::hash<std::string>()(f.id);
    return h ^ (std::hash<std::string>()(f.footerText) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  }
};

template <>
struct std::hash<tavrine::countries::CellSelectionMeta> {
  std::size_t operator()(const tavrine::countries::CellSelectionMeta& m) const {
    std::size_t h = m.country ? std::hash<tavrine::countries::Country>()(*m.country) : 0;
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(m.isSelected);
    mix(static_cast<std::size_t>(m.indexPath.section));
    mix(static_cast<std::size_t>(m.indexPath.row));
    mix(m.performCellSelection);
    mix(m.isInitiatedByUser);
    return h;
  }
};
