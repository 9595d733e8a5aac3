/*
 * Exercises the reader and writer through round trips, stored fixtures and malformed input built
 * by hand. sample() supplies a tree with every value type; comparing it with what comes back
 * covers the values but not the key order, which is checked apart. bigEndian, arrayOf and
 * binaryList assemble binary lists byte by byte, so the tests can express object graphs that no
 * Value tree can hold, such as cycles. Tests of rejected reads catch the exception themselves,
 * because they check its kind as well as its type.
 */
#include "platform/plist/PropertyList.h"

#include <gtest/gtest.h>

#include "testsupport/TestSupport.h"

using namespace platform::plist;
using namespace std::chrono;

namespace {

Date utc(int y, unsigned m, unsigned d, int hh, int mm, int ss, int us = 0) {
  // sys_days counts from 1970, so earlier dates come out negative. Adding microseconds gives the
  // sum the resolution of Date, even when us is 0.
  return Date(sys_days(year(y) / month(m) / day(d)) + hours(hh) + minutes(mm) + seconds(ss) + microseconds(us));
}

// The keys start with zeta and end with alpha, so sorting them would be noticed. big is 2^40,
// which does not fit in 32 bits.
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
    // front() and back() are undefined on an empty vector, so the test has to stop here.
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front(), "zeta");
    EXPECT_EQ(keys.back(), "alpha");
  }
}

TEST(PropertyList, BinaryKeepsDatesToTheMicrosecond) {
  // Binary dates are doubles of seconds since 2001: exact to about a microsecond.
  for (Date d : {utc(2030, 6, 1, 0, 0, 0, 123456), utc(1970, 1, 1, 0, 0, 0, 250000), utc(1999, 5, 5, 5, 5, 5, 999999)}) {
    // auto copies the date before the temporary Value that holds it is destroyed at the end of the
    // statement.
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
    // A dot in a key has no special meaning: find compares the whole text and follows no path.
    EXPECT_EQ(*dates.find("tag.p1")->asDate(), utc(2024, 3, 1, 12, 30, 15));
    EXPECT_EQ(*dates.find("status.")->asDate(), utc(1999, 12, 31, 23, 59, 59));
    EXPECT_EQ(d.keys().back(), "alpha");
  }
}

TEST(PropertyList, RejectsWhatIsNoPropertyList) {
  // Pointer and length come from two separate writes, which must therefore give the same size.
  // Both temporaries last until the string is built.
  const std::string bin(reinterpret_cast<const char*>(write(sample()).data()), write(sample()).size());
  for (std::string bad : {std::string(), std::string("garbage"), std::string("bplist00"), bin.substr(0, bin.size() / 2),
                          std::string("<plist><dict><key>a</key></plist>"),
                          // Entity declarations are not expanded (no file reads, no entity bombs).
                          std::string("<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                      "<plist version=\"1.0\"><string>&x;</string></plist>")}) {
    try {
      read(bad);
      // Reached only when read returns. The failure is not fatal, so the remaining inputs still
      // run.
      ADD_FAILURE() << "accepted: " << bad.size() << " bytes";
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted);
    }
  }
}

TEST(PropertyList, RefusesTextThatWouldBeCut) {
  // The explicit length carries the NUL into the string; a bare literal would end at it.
  EXPECT_THROW(write(Value(std::string("a\0b", 3))), EncodingError);
  EXPECT_THROW(write(Dictionary{{std::string("k\0", 2), 1}}), EncodingError);
  EXPECT_THROW(write(Value("\xff\xfe")), EncodingError);
  EXPECT_THROW(write(Value(utc(2100, 1, 1, 0, 0, 0))), EncodingError);
}

namespace {

// A binary list of the given objects (references two bytes wide, offsets
// four), the first one the top object.
std::string bigEndian(std::uint64_t value, int bytes) {
  std::string out;
  // Highest byte first: 0x1234 in two bytes is shifted by 8, then by 0, giving 12 34. Bits above
  // the requested width are dropped, and the width must not exceed 8.
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i));
  return out;
}

std::string binaryList(const std::vector<std::string>& objects) {
  std::string out = "bplist00";
  std::string offsets;
  for (const auto& object : objects) {
    // Taken before the object is added, so it is where the object starts: 8 for the first one,
    // just past the header.
    offsets += bigEndian(out.size(), 4);
    out += object;
  }
  // The offset table follows the objects, and a 32-byte trailer ends the file. For the single
  // object arrayOf(1, 0), six bytes long, the table starts at 14 and the whole list takes 14 + 4 +
  // 32 = 50 bytes.
  const auto table = out.size();
  return out + offsets + std::string(6, '\0') + "\x04\x02" + bigEndian(objects.size(), 8) + bigEndian(0, 8) +
         bigEndian(table, 8);
}

// An array of `count` references to one object.
std::string arrayOf(int count, int to) {
  // 0xAF marks an array whose count follows as an integer, and 0x11 makes that integer two bytes
  // wide. arrayOf(2, 5) gives AF 11 00 02 00 05 00 05.
  std::string out = "\xAF\x11" + bigEndian(static_cast<std::uint64_t>(count), 2);
  for (int i = 0; i < count; ++i) out += bigEndian(static_cast<std::uint64_t>(to), 2);
  return out;
}

}  // namespace

TEST(PropertyList, HostileFilesAreRefusedNotFollowed) {
  // Each object refers to the next one twice: 2^60 values once expanded.
  std::vector<std::string> doubling;
  for (int i = 0; i < 60; ++i) doubling.push_back(arrayOf(2, i + 1));
  // The literal is split because "a" is also a hex digit and would otherwise join the escape.
  doubling.push_back("\x51" "a");
  // Few values, but 1,000 copies of one 200,000-byte text.
  const std::vector<std::string> wide = {arrayOf(10, 1), arrayOf(100, 2),
                                         "\x5F\x12" + bigEndian(200000, 4) + std::string(200000, 'x')};
  std::string deepXml = "<plist>";
  for (int i = 0; i < 100000; ++i) deepXml += "<array>";
  for (int i = 0; i < 100000; ++i) deepXml += "</array>";
  deepXml += "</plist>";
  std::vector<std::string> chain;
  // Object i holds only object i + 1, so 600 arrays nest around the final boolean.
  for (int i = 0; i < 600; ++i) chain.push_back(arrayOf(1, i + 1));
  chain.push_back("\x09");
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"a NUL inside a text", std::string("<string>\0</string>", 18)},
      {"a NUL inside a wrapped text", std::string("<plist><string>a\0b</string></plist>", 35)},
      {"text that is not UTF-8", "<plist><string>\xC3(</string></plist>"},
      {"no plist root", "<dict><key>a</key><string>b</string></dict>"},
      {"a dictionary value without its key", "<plist><dict><string>b</string></dict></plist>"},
      {"an unknown element", "<plist><script/></plist>"},
      {"XML nested 100,000 deep", deepXml},
      {"an object that refers to itself", binaryList({arrayOf(1, 0)})},
      {"references that double at every level", binaryList(doubling)},
      {"shared references that fan out", binaryList(wide)},
      {"binary nested 600 deep", binaryList(chain)},
      {"a reference past the objects", binaryList({arrayOf(1, 7)})},
      {"a NUL inside a binary text", binaryList({std::string("\x53" "a\0b", 4)})},
      {"a NUL inside a binary UTF-16 text", binaryList({std::string("\x62\x00\x61\x00\x00", 5)})},
      // Refused halfway through a dictionary: nothing of libplist's may leak (make sanitize).
      {"an archiver's reference inside a dictionary",
       binaryList({std::string("\xD1\x00\x01\x00\x02", 5), "\x51" "a", std::string("\x80\x01", 2)})},
      {"a binary text past the end", binaryList({"\x5F\x10\x7F" "abc"})},
  };
  for (const auto& c : cases) {
    try {
      read(c.bytes);
      ADD_FAILURE() << "accepted " << c.what;
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted) << c.what;
    }
  }
  // Shared references within the limits read as copies.
  const auto shared = read(binaryList({arrayOf(3, 1), "\x51" "a"}));
  EXPECT_EQ(shared, Value(Array{"a", "a", "a"}));
}

TEST(PropertyList, ReadsXmlAsWritten) {
  const auto v = read(std::string_view(
      "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>\n"
      "  <key> spaced </key><string>  keep  </string>\n"
      "  <key>cdata</key><string><![CDATA[<&>]]> &amp; more</string>\n"
      "  <key>hex</key><integer> 0x1F </integer>\n"
      "  <key>fraction</key><date>2024-03-01T12:30:15.5Z</date>\n"
      "  <key>empty</key><string/>\n"
      "  <key>twice</key><integer>1</integer><key>twice</key><integer>2</integer>\n"
      "</dict></plist>"));
  const auto& d = *v.asDictionary();
  EXPECT_EQ(*d.find(" spaced ")->asString(), "  keep  ");
  EXPECT_EQ(*d.find("cdata")->asString(), "<&> & more");
  EXPECT_EQ(*d.find("hex")->asInteger(), 31);
  EXPECT_EQ(*d.find("fraction")->asDate(), utc(2024, 3, 1, 12, 30, 15, 500000));
  EXPECT_EQ(*d.find("empty")->asString(), "");
  // The later of two equal keys wins, so seven key elements leave six entries.
  EXPECT_EQ(*d.find("twice")->asInteger(), 2);
  EXPECT_EQ(d.size(), 6u);
}
