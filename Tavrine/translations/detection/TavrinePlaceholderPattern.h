/*
 * Lists the kinds of bracketed placeholder and gives each an expression for the whole placeholder,
 * a data type and a second expression for the type part alone. The raw value of a kind is also its
 * position in the case table and in the kinds array, so all three must keep the same order.
 * dataTypeRegex reads the array by that position.
 */
#pragma once
// The application's own bracketed placeholder style, e.g. [%1$s:name] or
// [%.2f]. Case-insensitive ("(?i)"); each kind also knows the expression of
// its data-type part.

#include "Tavrine/translations/detection/PlaceholderPattern.h"

namespace tavrine {

// Ordered kinds carry an argument number before a dollar sign, as in [%2$d]; labeled kinds end in
// a colon and a name, as in [%d:count]. The raw values run from 0 to 17 without gaps because they
// serve as an index. A new kind needs the next number and a row at the same place in both tables.
enum class TavrinePlaceholderPattern : int {
  labeledOrderedString = 0,
  orderedString = 1,
  unorderedString = 2,
  labeledUnorderedString = 3,
  labeledOrderedInteger = 4,
  orderedInteger = 5,
  unorderedInteger = 6,
  labeledUnorderedInteger = 7,
  labeledOrderedFloatWithDecimals = 8,
  labeledUnorderedFloatWithDecimals = 9,
  unorderedFloatWithDecimals = 10,
  orderedFloatWithDecimals = 11,
  unorderedFloat = 12,
  labeledUnorderedFloat = 13,
  labeledOrderedDateTime = 14,
  orderedDateTime = 15,
  unorderedDateTime = 16,
  labeledUnorderedDateTime = 17,
};

template <>
struct CodedEnumTable<TavrinePlaceholderPattern> {
  // kIdentity is left out, so the rows hold a kind and its raw value but no id.
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<TavrinePlaceholderPattern, int>, 18> cases{{
      {TavrinePlaceholderPattern::labeledOrderedString, 0},
      {TavrinePlaceholderPattern::orderedString, 1},
      {TavrinePlaceholderPattern::unorderedString, 2},
      {TavrinePlaceholderPattern::labeledUnorderedString, 3},
      {TavrinePlaceholderPattern::labeledOrderedInteger, 4},
      {TavrinePlaceholderPattern::orderedInteger, 5},
      {TavrinePlaceholderPattern::unorderedInteger, 6},
      {TavrinePlaceholderPattern::labeledUnorderedInteger, 7},
      {TavrinePlaceholderPattern::labeledOrderedFloatWithDecimals, 8},
      {TavrinePlaceholderPattern::labeledUnorderedFloatWithDecimals, 9},
      {TavrinePlaceholderPattern::unorderedFloatWithDecimals, 10},
      {TavrinePlaceholderPattern::orderedFloatWithDecimals, 11},
      {TavrinePlaceholderPattern::unorderedFloat, 12},
      {TavrinePlaceholderPattern::labeledUnorderedFloat, 13},
      {TavrinePlaceholderPattern::labeledOrderedDateTime, 14},
      {TavrinePlaceholderPattern::orderedDateTime, 15},
      {TavrinePlaceholderPattern::unorderedDateTime, 16},
      {TavrinePlaceholderPattern::labeledUnorderedDateTime, 17},
  }};
};

template <>
struct PlaceholderPatternTraits<TavrinePlaceholderPattern> {
  using T = PlaceholderDataType;
  static constexpr PlaceholderStyleRules rules = PlaceholderStyleRules::tavrine;
  // For [%1$s:name] the first row matches the whole text and its last expression picks out $s: as
  // the type part. The colon or closing bracket at the end keeps labeled and plain kinds apart.
  // \w+ needs at least one word character, so [%s:] fits neither unordered string row. In the date
  // rows dt is tried first and given up for a longer form when no bracket or colon follows, as in
  // [%dts].
  static constexpr PlaceholderKind kinds[] = {
      {R"((?i)\[\%\d+\$(?:s|@):\w+\])", T::freeFormText, R"((?i)\$(?:s|@):)"},
      {R"((?i)\[\%\d+\$(?:s|@)\])", T::freeFormText, R"((?i)\$(?:s|@)\])"},
      {R"((?i)\[\%(?:s|@)\])", T::freeFormText, R"((?i)\%(?:s|@)\])"},
      {R"((?i)\[\%(?:s|@):\w+\])", T::freeFormText, R"((?i)\%(?:s|@):)"},
      {R"((?i)\[\%\d+\$l{0,2}(?:i|d|u):\w+\])", T::integer, R"((?i)\$l{0,2}(?:i|d|u):)"},
      {R"((?i)\[\%\d+\$l{0,2}(?:i|d|u)\])", T::integer, R"((?i)\$l{0,2}(?:d|i|u)\])"},
      {R"((?i)\[\%l{0,2}(?:i|d|u)\])", T::integer, R"((?i)\%l{0,2}(?:d|i|u)\])"},
      {R"((?i)\[\%l{0,2}(?:i|d|u):\w+\])", T::integer, R"((?i)\%(?:i|d|u|I|D|U):)"},
      {R"((?i)\[\%\d+\$\.\d+l{0,1}f:\w+\])", T::floatingPointNumber, R"((?i)\.\d+l{0,1}f:)"},
      {R"((?i)\[\%\.\d+l{0,1}f:\w+\])", T::floatingPointNumber, R"((?i)\.\d+l{0,1}f:)"},
      {R"((?i)\[\%\.\d+l{0,1}f\])", T::floatingPointNumber, R"((?i)\.\d+l{0,1}f\])"},
      {R"((?i)\[\%\d+\$\.\d+l{0,1}f\])", T::floatingPointNumber, R"((?i)\d+l{0,1}f\])"},
      {R"((?i)\[\%l{0,1}f\])", T::floatingPointNumber, R"((?i)\%l{0,1}f\])"},
      {R"((?i)\[\%l{0,1}f:\w+\])", T::floatingPointNumber, R"((?i)\%l{0,1}f:)"},
      {R"((?i)\[\%\d+\$(?:dt|dts|dtm|dtl|dtf|dtc".+"):\w+\])", T::dateTime, R"((?i)\$(?:dt|dts|dtm|dtl|dtf|dtc".+"):)"},
      {R"((?i)\[\%\d+\$(?:dt|dts|dtm|dtl|dtf|dtc".+")\])", T::dateTime, R"((?i)\$(?:dt|dts|dtm|dtl|dtf|dtc".+")\])"},
      {R"((?i)\[\%(?:dt|dts|dtm|dtl|dtf|dtc".+")\])", T::dateTime, R"((?i)\%(?:dt|dts|dtm|dtl|dtf|dtc".+")\])"},
      {R"((?i)\[\%(?:dt|dts|dtm|dtl|dtf|dtc".+"):\w+\])", T::dateTime, R"((?i)\%(?:dt|dts|dtm|dtl|dtf|dtc".+"):)"},
  };
};

// The raw value is the index, so pattern must be a listed enumerator, 0 to 17. For orderedString,
// raw value 1, this returns the expression of the second row, which finds $s] in [%1$s].
constexpr std::string_view dataTypeRegex(TavrinePlaceholderPattern pattern) {
  return placeholderKinds<TavrinePlaceholderPattern>()[static_cast<std::size_t>(pattern)].dataTypeRegex;
}

}  // namespace tavrine
