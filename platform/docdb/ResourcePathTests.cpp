// Paths, ids and references built from them.
#include <gtest/gtest.h>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/ResourcePath.h"
#include "platform/docdb/tests/DocdbTestSupport.h"

using namespace platform::docdb;

namespace {

TEST(ResourcePathTest, ParsingPathTexts) {
  struct Row {
    const char* text;
    std::vector<std::string> segments;
  };
  std::vector<Row> ok = {
      {"projects", {"projects"}},
      {"projects/p1/status", {"projects", "p1", "status"}},
      {"projects/p1/translationKeys/Yes%2FNo", {"projects", "p1", "translationKeys", "Yes/No"}},
      {"a/100%25", {"a", "100%"}},
      {"a/100%", {"a", "100%"}},
      {"a/%zz", {"a", "%zz"}},
      {"a/ b ", {"a", " b "}},
  };
  for (auto& r : ok) EXPECT_EQ(ResourcePath::parse(r.text).segments(), r.segments) << r.text;
  for (const char* bad : {"", "/", "a//b", "/a", "a/", "a/b/"}) {
    try {
      ResourcePath::parse(bad);
      ADD_FAILURE() << "accepted \"" << bad << "\"";
    } catch (const DocdbError& e) {
      EXPECT_EQ(e.code(), ErrorCode::InvalidArgument) << bad;
    }
  }
}

TEST(ResourcePathTest, CanonicalTextRoundTripsEverySegment) {
  for (std::string id : {"plain", "Yes/No", "/", "a%2Fb", "%", "100%/x", "..", "ümlaut/ß"}) {
    ResourcePath p = ResourcePath::parse("keys").appending(id);
    EXPECT_EQ(p.size(), 2u) << id;
    EXPECT_EQ(ResourcePath::parse(p.canonical()), p) << id;
  }
}

TEST(ResourcePathTest, SegmentsAreLimitedToNonEmpty1500Bytes) {
  auto base = ResourcePath::parse("c");
  EXPECT_NO_THROW(base.appending(std::string(1500, 'x')));
  EXPECT_THROW(base.appending(std::string(1501, 'x')), DocdbError);
  EXPECT_THROW(base.appending(""), DocdbError);
}

TEST(ReferenceTest, ReferencesDescendOneSegmentAtATime) {
  platform::docdb::test::Env env;
  auto db = env.client();
  auto projects = db->collection("projects");
  auto shot = projects.document("p1").collection("translationKeys").document("k1").collection("screenshots").document("s1");
  EXPECT_EQ(shot.path(), "projects/p1/translationKeys/k1/screenshots/s1");
  EXPECT_EQ(shot.documentID(), "s1");
  EXPECT_EQ(shot.parent().path(), "projects/p1/translationKeys/k1/screenshots");
  EXPECT_EQ(shot.parent().parent()->documentID(), "k1");
  EXPECT_FALSE(projects.parent().has_value());
  EXPECT_EQ(db->collection("projects/p1/status").path(), "projects/p1/status");

  // An id with "/" is one segment and stays one.
  auto key = projects.document("p1").collection("translationKeys").document("Yes/No");
  EXPECT_EQ(key.documentID(), "Yes/No");
  EXPECT_EQ(key.resourcePath().size(), 4u);
  EXPECT_EQ(key.path(), "projects/p1/translationKeys/Yes%2FNo");
  EXPECT_EQ(db->document(key.path()), key);
  key.setData({{"n", 1}});
  auto keys = platform::docdb::test::getDocs(key.parent());
  ASSERT_EQ(keys.count(), 1u);
  EXPECT_EQ(keys.documents[0].documentID(), "Yes/No");
  EXPECT_FALSE(platform::docdb::test::getDoc(db->document("projects/p1/translationKeys/Yes/No/x")).exists());

  EXPECT_THROW(projects.document(""), DocdbError);
  EXPECT_THROW(projects.document("p1").collection(""), DocdbError);
  EXPECT_THROW(db->collection("projects/p1"), DocdbError);
  EXPECT_THROW(db->document("projects"), DocdbError);

  auto autoId = projects.document().documentID();
  EXPECT_EQ(autoId.size(), 20u);
  for (char c : autoId) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << autoId;
  EXPECT_NE(autoId, projects.document().documentID());
}

}  // namespace
