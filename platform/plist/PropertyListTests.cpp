#include "platform/plist/PropertyList.h"

#include <gtest/gtest.h>

#include "testsupport/TestSupport.h"

using namespace platform::plist;
using namespace std::chrono;

namespace {

Date utc(int y, unsigned m, unsigned d, int hh, int mm, int ss, int us = 0) {
  return Date(sys_days(year(y) / month(m) / day(d)) + hours(hh) + minutes(mm) + seconds(ss) + microseconds(us));
}

Value sample() {
  return Dictionary{
      {"zeta", "first key"},
      {"text", "Grüße <&> ✓"},
      {"negative", std::int64_t{-42}},
      {"big", std::int64_t{1} << 40},
      {"real", 0.25},
      {"flag", true},
      {"data", Bytes{0, 1, 0xff}},
      {"date", utc(2024, 3, 1, 12, 30, 15)},
      {"before2001", utc(1999, 12, 31, 23, 59, 59)},
      {"list", Array{"a", 1, false, Array{}}},
      {"nested", Dictionary{{"inner", Dictionary{}}}},
      {"alpha", "last key"},
  };
}

}  // namespace

TEST(PropertyList, RoundTripsEveryTypeInBothFormatsKeepingKeyOrder) {
  for (auto format : {Format::binary, Format::xml}) {
    auto bytes = write(sample(), format);
    EXPECT_EQ(isBinary(bytes), format == Format::binary);
    Value back = read(bytes);
    EXPECT_EQ(back, sample());
    auto keys = back.asDictionary()->keys();
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front(), "zeta");
    EXPECT_EQ(keys.back(), "alpha");
  }
}

TEST(PropertyList, BinaryKeepsDatesToTheMicrosecond) {
  // Binary dates are doubles of seconds since 2001: exact to about a microsecond.
  for (Date d : {utc(2030, 6, 1, 0, 0, 0, 123456), utc(1970, 1, 1, 0, 0, 0, 250000), utc(1999, 5, 5, 5, 5, 5, 999999)}) {
    auto back = *read(write(Value(d))).asDate();
    EXPECT_LE(std::chrono::abs(back - d), microseconds(1)) << d.time_since_epoch().count();
  }
}

TEST(PropertyList, ReadsFilesOfAnotherWriter) {
  for (const char* name : {"platform/plist/testdata/record.bplist", "platform/plist/testdata/record.plist"}) {
    Value v = read(tavrine::test::readFixture(name));
    const auto& d = *v.asDictionary();
    EXPECT_EQ(*d.find("name")->asString(), "Grüße ✓") << name;
    EXPECT_EQ(*d.find("count")->asInteger(), -42);
    EXPECT_EQ(*d.find("big")->asInteger(), std::int64_t{1} << 40);
    EXPECT_EQ(*d.find("ratio")->asReal(), 0.25);
    EXPECT_EQ(*d.find("blob")->asData(), (Bytes{0, 1, 0xff}));
    const auto& dates = *d.find("dates")->asDictionary();
    EXPECT_EQ(*dates.find("tag.p1")->asDate(), utc(2024, 3, 1, 12, 30, 15));
    EXPECT_EQ(*dates.find("status.")->asDate(), utc(1999, 12, 31, 23, 59, 59));
    EXPECT_EQ(d.keys().back(), "alpha");
  }
}

TEST(PropertyList, RejectsWhatIsNoPropertyList) {
  const std::string bin(reinterpret_cast<const char*>(write(sample()).data()), write(sample()).size());
  for (std::string bad : {std::string(), std::string("garbage"), std::string("bplist00"), bin.substr(0, bin.size() / 2),
                          std::string("<plist><dict><key>a</key></plist>"),
                          // Entity declarations are not expanded (no file reads, no entity bombs).
                          std::string("<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                      "<plist version=\"1.0\"><string>&x;</string></plist>")}) {
    try {
      read(bad);
      ADD_FAILURE() << "accepted: " << bad.size() << " bytes";
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted);
    }
  }
}

TEST(PropertyList, RefusesTextThatWouldBeCut) {
  EXPECT_THROW(write(Value(std::string("a\0b", 3))), EncodingError);
  EXPECT_THROW(write(Dictionary{{std::string("k\0", 2), 1}}), EncodingError);
  EXPECT_THROW(write(Value("\xff\xfe")), EncodingError);
  EXPECT_THROW(write(Value(utc(2100, 1, 1, 0, 0, 0))), EncodingError);
}
