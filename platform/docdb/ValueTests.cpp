// Value types, strictness and the cross-type ordering.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/FieldValue.h"
#include "platform/docdb/Value.h"

using namespace platform::docdb;

namespace {

// Integers and doubles are mixed on purpose in the number rows, so both directions of the mixed
// comparison are exercised, with fractions on either side of zero and values beyond the range of
// an int64_t.
TEST(ValueTest, OrderingAcrossAndWithinTypes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each row is strictly less than the next.
  std::vector<std::pair<const char*, Value>> ascending = {
      {"null", Value()},
      {"false", Value(false)},
      {"true", Value(true)},
      {"NaN", Value(nan)},
      {"-inf", Value(-std::numeric_limits<double>::infinity())},
      {"int min", Value(std::numeric_limits<int64_t>::min())},
      {"-1.5", Value(-1.5)},
      {"-1", Value(-1)},
      {"0", Value(0)},
      {"0.5", Value(0.5)},
      {"int 2^53+1", Value(int64_t(9007199254740993))},
      {"int max", Value(std::numeric_limits<int64_t>::max())},
      {"1e300", Value(1e300)},
      {"epoch", Value(Timestamp(0, 0))},
      {"epoch+1ns", Value(Timestamp(0, 1))},
      {"epoch+1s", Value(Timestamp(1, 0))},
      {"empty text", Value("")},
      {"text A", Value("A")},
      {"text a", Value("a")},
      {"text é", Value("\xc3\xa9")},
      {"bytes", Value::bytes("")},
      {"bytes 0x01", Value::bytes("\x01")},
      {"ref a/b", Value::reference(ResourcePath::parse("a/b"))},
      {"ref a/b/c/d", Value::reference(ResourcePath::parse("a/b/c/d"))},
      {"ref a/c", Value::reference(ResourcePath::parse("a/c"))},
      {"geo -10,0", Value(GeoPoint(-10, 0))},
      {"geo 0,-5", Value(GeoPoint(0, -5))},
      {"geo 0,5", Value(GeoPoint(0, 5))},
      {"empty array", Value(Array{})},
      {"[1]", Value(Array{1})},
      {"[1,1]", Value(Array{1, 1})},
      {"[2]", Value(Array{2})},
      {"empty map", Value(Map{})},
      {"{a:1}", Value(Map{{"a", 1}})},
      {"{a:2}", Value(Map{{"a", 2}})},
      {"{b:0}", Value(Map{{"b", 0}})},
  };
  // Each row meets every row, itself included, in both directions. That also catches a wrong
  // answer between distant rows and a pair whose two directions do not mirror each other.
  for (size_t i = 0; i < ascending.size(); ++i)
    for (size_t j = 0; j < ascending.size(); ++j) {
      // The expected sign comes from the positions alone, so a new row must go exactly where it
      // sorts and may not tie with another, as 1 and 1.0 would.
      int expected = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ(compareValues(ascending[i].second, ascending[j].second), expected)
          << ascending[i].first << " vs " << ascending[j].first;
    }
}

// The last check sets 2^53 + 1 against 2^53. Turned into a double, the integer would round to 2^53
// and tie; compared as integers it is greater by one.
TEST(ValueTest, NumbersCompareByValueButEqualityIsStrict) {
  EXPECT_EQ(compareValues(Value(1), Value(1.0)), 0);
  EXPECT_EQ(compareValues(Value(-0.0), Value(0)), 0);
  EXPECT_FALSE(Value(1) == Value(1.0));
  EXPECT_TRUE(Value(std::nan("")) == Value(std::nan("")));
  // Large integers are not rounded through a double.
  EXPECT_EQ(compareValues(Value(int64_t(9007199254740993)), Value(9007199254740992.0)), 1);
}

TEST(ValueTest, TypesAreStrict) {
  struct Row {
    const char* name;
    Value value;
    Value::Type type;
  };
  // Text literals stay text because Value has a constructor for const char*; without it the
  // pointer would convert to bool.
  std::vector<Row> rows = {
      {"text true", Value("true"), Value::Type::String},  {"bool", Value(true), Value::Type::Boolean},
      {"int", Value(5), Value::Type::Integer},             {"double", Value(5.0), Value::Type::Double},
      {"timestamp", Value(Timestamp(5, 0)), Value::Type::Timestamp},
      {"bytes", Value::bytes("x"), Value::Type::Bytes},    {"null", Value(nullptr), Value::Type::Null},
  };
  for (auto& r : rows) EXPECT_EQ(r.value.type(), r.type) << r.name;
  EXPECT_THROW(Value("true").booleanValue(), DocdbError);
  EXPECT_THROW(Value(5).timestampValue(), DocdbError);
  // Reading does not widen: an integer must be asked for as an integer, even where a double could
  // hold it.
  EXPECT_THROW(Value(5).doubleValue(), DocdbError);
  EXPECT_NE(typeOrder(Value("1")), typeOrder(Value(1)));
  EXPECT_FALSE(Value("x") == Value::bytes("x"));
}

TEST(ValueTest, TimestampsAndGeoPointsValidate) {
  EXPECT_THROW(Timestamp(0, -1), DocdbError);
  EXPECT_THROW(Timestamp(0, 1'000'000'000), DocdbError);
  EXPECT_THROW(GeoPoint(91, 0), DocdbError);
  EXPECT_THROW(GeoPoint(0, std::nan("")), DocdbError);
  EXPECT_THROW(Value::reference(ResourcePath::parse("a")), DocdbError);
  // One nanosecond before 1970 has to borrow a whole second, as the nanosecond part cannot be
  // negative.
  auto t = Timestamp::fromTimePoint(std::chrono::system_clock::time_point(std::chrono::nanoseconds(-1)));
  EXPECT_EQ(t, Timestamp(-1, 999'999'999));
  // A sentinel may not be an element of another sentinel's array.
  EXPECT_THROW(FieldValue::arrayUnion({FieldValue::serverTimestamp()}), DocdbError);
}

}  // namespace
