#pragma once
// The "%#@name@" references of a .stringsdict format or form text, as the
// platform's formatter reads them.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavrine {

// One reference. A position may come first, with or without "$"
// ("%1$#@name@", "%1#@name@"), then flags, a width and a precision
// ("%8$-3.2#@f8@").
struct StringsDictReference {
  std::size_t start = 0, end = 0;
  std::string name;
  int position = 0;  // the argument it names; 0 when it takes the next one
};

std::vector<StringsDictReference> stringsDictReferences(std::string_view text);

// A "#@" that ends a conversion ("%2$3.2l#@f8@") but is no reference read
// above: the platform would look for a variable the entry cannot name.
bool hasUnreadStringsDictReference(std::string_view text, const std::vector<StringsDictReference>& references);

}  // namespace tavrine
