/*
 * Checks that records, sets and maps survive encoding to bytes and back, and that decoding
 * failures tell their kind and place. Details, with its Coding specialisation, is the sample
 * record that runs through both KeyedEncoder and KeyedDecoder.
 */
#include "platform/plist/Coding.h"

#include <gtest/gtest.h>

using namespace platform::plist;

namespace {

// Mixes required fields, optionals and containers; the defaulted comparison lets a round trip be
// checked in one step.
struct Details {
  std::string uid;
  bool isAnonymous = false;
  std::optional<std::string> email;
  std::optional<std::string> token;
  std::vector<int> counts;
  std::map<std::string, Date> synced;
  bool operator==(const Details&) const = default;
};

}  // namespace

template <>
struct platform::plist::Coding<Details> {
  static Value encode(const Details& d) {
    KeyedEncoder e;
    e.encode("uid", d.uid);
    e.encode("isAnonymous", d.isAnonymous);
    e.encodeIfPresent("email", d.email);
    e.encodeIfPresent("token", d.token);
    e.encode("counts", d.counts);
    e.encode("synced", d.synced);
    return std::move(e).finish();
  }
  static Details decode(const Value& v) {
    KeyedDecoder k(v);
    // The order must match the members of Details. Braced initialisers are evaluated left to
    // right, so the first bad field is the one reported.
    return {k.decode<std::string>("uid"),
            k.decode<bool>("isAnonymous"),
            k.decodeIfPresent<std::string>("email"),
            k.decodeIfPresent<std::string>("token"),
            k.decode<std::vector<int>>("counts"),
            k.decode<std::map<std::string, Date>>("synced")};
  }
};

TEST(Coding, RecordsRoundTripAndAbsentOptionalsAreLeftOut) {
  Details d{"u1", true, "a@b.c", std::nullopt, {1, -2}, {{"tag.p1", Date(std::chrono::seconds(1700000000))}}};
  auto bytes = encode(d);
  EXPECT_TRUE(isBinary(bytes));
  EXPECT_EQ(decode<Details>(bytes), d);
  // The raw tree is read as well, since a round trip alone would not show whether the empty token
  // was left out or written in some other form.
  Value tree = read(bytes);
  EXPECT_TRUE(tree.asDictionary()->contains("email"));
  EXPECT_FALSE(tree.asDictionary()->contains("token"));
  EXPECT_EQ(decode<Details>(encode(d, Format::xml)), d);
}

// Each row breaks one thing: a missing key, a wrong type, a bad element at index 1, 2^40 which
// does not fit an int, a bad map value, and a root that is no dictionary.
TEST(Coding, DecodingErrorsNameTheKindAndKey) {
  struct Row {
    Value tree;
    DecodingError::Kind kind;
    const char* mentions;
  } rows[] = {
      {Dictionary{{"isAnonymous", true}, {"counts", Array{}}, {"synced", Dictionary{}}},
       DecodingError::Kind::keyNotFound, "uid"},
      {Dictionary{{"uid", 5}, {"isAnonymous", true}, {"counts", Array{}}, {"synced", Dictionary{}}},
       DecodingError::Kind::typeMismatch, "uid"},
      {Dictionary{{"uid", "u"}, {"isAnonymous", true}, {"counts", Array{1, "x"}}, {"synced", Dictionary{}}},
       DecodingError::Kind::typeMismatch, "counts"},
      {Dictionary{{"uid", "u"}, {"isAnonymous", true}, {"counts", Array{std::int64_t{1} << 40}}, {"synced", Dictionary{}}},
       DecodingError::Kind::typeMismatch, "counts"},
      {Dictionary{{"uid", "u"}, {"isAnonymous", true}, {"counts", Array{}}, {"synced", Dictionary{{"a", "no date"}}}},
       DecodingError::Kind::typeMismatch, "synced"},
      {Array{}, DecodingError::Kind::typeMismatch, "dictionary"},
  };
  for (const auto& row : rows) {
    try {
      Coding<Details>::decode(row.tree);
      // Reached only when decoding wrongly succeeds, which would otherwise pass unnoticed.
      ADD_FAILURE() << "decoded " << row.mentions;
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.kind(), row.kind) << e.what();
      EXPECT_NE(std::string(e.what()).find(row.mentions), std::string::npos) << e.what();
    }
  }
}

TEST(Coding, SetsAndTextKeyedMaps) {
  std::set<std::string> warnings{"a", "b"};
  EXPECT_EQ(decode<std::set<std::string>>(encode(warnings)), warnings);
  // Includes an empty list, which must come back as a key with no items, and an unsorted one,
  // whose order must hold.
  std::map<std::string, std::vector<std::string>> byOrg{{"o1", {"p2", "p1"}}, {"o2", {}}};
  EXPECT_EQ((decode<std::map<std::string, std::vector<std::string>>>(encode(byOrg))), byOrg);
}
