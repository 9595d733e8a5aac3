// Paths, ids and references built from them.
#include <gtest/gtest.h>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/ResourcePath.h"
#include "platform/docdb/internal/Codec.h"
#include "platform/docdb/internal/DocumentStore.h"
#include "platform/docdb/internal/WireFormat.h"
#include "platform/docdb/internal/Write.h"
#include "platform/docdb/tests/DocdbTestSupport.h"

using namespace platform::docdb;

namespace {

// Reading is lenient about "%": both "100%25" and "100%" give the segment "100%", and "%zz" stays
// as written. Only canonical() settles on one spelling.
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
  // Each of these yields an empty piece somewhere, except "", which is refused before any
  // splitting.
  for (const char* bad : {"", "/", "a//b", "/a", "a/", "a/b/"}) {
    try {
      ResourcePath::parse(bad);
      ADD_FAILURE() << "accepted \"" << bad << "\"";
    } catch (const DocdbError& e) {
      EXPECT_EQ(e.code(), ErrorCode::InvalidArgument) << bad;
    }
  }
}

// "a%2Fb" is the telling id: it is written as "a%252Fb" and must come back as those same five
// characters, not as "a/b". ".." is an ordinary segment with no meaning of its own.
TEST(ResourcePathTest, CanonicalTextRoundTripsEverySegment) {
  for (std::string id : {"plain", "Yes/No", "/", "a%2Fb", "%", "100%/x", "..", "ümlaut/ß"}) {
    ResourcePath p = ResourcePath::parse("keys").appending(id);
    EXPECT_EQ(p.size(), 2u) << id;
    EXPECT_EQ(ResourcePath::parse(p.canonical()), p) << id;
  }
}

// Both sides of the limit are tried through appending(), which checks the segment itself and does
// not go through the constructor's loop.
TEST(ResourcePathTest, SegmentsAreLimitedToNonEmpty1500Bytes) {
  auto base = ResourcePath::parse("c");
  EXPECT_NO_THROW(base.appending(std::string(1500, 'x')));
  EXPECT_THROW(base.appending(std::string(1501, 'x')), DocdbError);
  EXPECT_THROW(base.appending(""), DocdbError);
}

// A path made below its collection's shares that one's segments; it must
// read, compare, key and encode as the same path parsed from its text.
TEST(ResourcePathTest, PathMadeBelowItsCollectionIsTheParsedPath) {
  // The rows vary the collection's depth and put "%", "/" and non-ASCII text both above and in the
  // id. The id "%2F" is literal text here, so it is written as "%252F".
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"keys", "k1"},
      {"organizations/o1/projects/p1/translationKeys", "greeting.title"},
      {"projects/p1/translationKeys", "Yes/No"},
      {"a/100%/b", "%2F"},
      {"ümlaut/ß/c", "ö"},
  };
  for (const auto& [collectionText, id] : rows) {
    const ResourcePath collection = ResourcePath::parse(collectionText);
    const ResourcePath made = collection.appending(id);
    // parse() builds a flat block, so `made` and `parsed` hold equal segments in different forms,
    // and no comparison between them can be settled by a shared pointer.
    const ResourcePath parsed = ResourcePath::parse(made.canonical());
    // Built from canonical() and not from collectionText, as the two can differ: "a/100%/b" is
    // written back as "a/100%25/b".
    const std::string text = collection.canonical() + "/" + ResourcePath::escapeSegment(id);
    SCOPED_TRACE(text);
    EXPECT_EQ(made.canonical(), text);
    EXPECT_EQ(made, parsed);
    EXPECT_EQ(parsed, made);
    EXPECT_EQ(made.compare(parsed), 0);
    EXPECT_EQ(made.size(), parsed.size());
    EXPECT_EQ(made.lastSegment(), id);
    // The first call to segments() on `made` joins the parent's segments and the last one; the
    // single-segment reads after it do not use that vector.
    EXPECT_EQ(made.segments(), parsed.segments());
    for (size_t i = 0; i < parsed.size(); ++i) EXPECT_EQ(made.segment(i), parsed.segment(i));
    EXPECT_EQ(made.parent(), collection);
    EXPECT_TRUE(made.isChildOf(collection));
    // parsed.parent() is a new block, so this goes through the segment-by-segment check, while the
    // line before is answered by the shared block.
    EXPECT_TRUE(made.isChildOf(parsed.parent()));
    // The extra "x" changes the collection's last segment but not its depth, so the sizes fit and
    // only the segments can tell them apart.
    EXPECT_FALSE(made.isChildOf(ResourcePath::parse(collectionText + "x")));
    EXPECT_EQ(internal::DocumentStore::documentKey(made), internal::DocumentStore::documentKey(parsed));
    // Ordered among its siblings and others as the parsed path is.
    for (const std::string other : {"a", "k0", "k2", "greeting", "Yes/No/", "zz"}) {
      // `sibling` and `made` share a parent block and compare by their last segments alone; the
      // parsed pair compares from the first segment. Both ways must give the same order, also
      // where one id is a prefix of the other, as with "greeting" and "greeting.title".
      const ResourcePath sibling = collection.appending(other);
      const ResourcePath siblingParsed = ResourcePath::parse(sibling.canonical());
      EXPECT_EQ(made < sibling, parsed < siblingParsed) << other;
      EXPECT_EQ(sibling < made, siblingParsed < parsed) << other;
      EXPECT_EQ(made == sibling, parsed == siblingParsed) << other;
    }
    EXPECT_LT(collection, made);
    // Stored and sent byte for byte as the parsed path.
    internal::Write a, b;
    a.kind = b.kind = internal::Write::Kind::Merge;
    a.path = made;
    b.path = parsed;
    a.fields = b.fields = {{"ref", Value::reference(made)}, {"n", 1}};
    // Replaces the reference copied from `a`, so that `b` holds the parsed path in its field as
    // well as in its own path.
    b.fields["ref"] = Value::reference(parsed);
    EXPECT_EQ(internal::encodeCommitRecord("c", 7, {a}), internal::encodeCommitRecord("c", 7, {b}));
    // Keyed from its bytes in the record as from the path itself.
    const std::string record = internal::encodeCommitRecord("c", 7, {a});
    std::string_view client;
    int64_t batch = 0;
    std::vector<internal::RawWrite> raw;
    ASSERT_TRUE(internal::parseCommitRecord(record, &client, &batch, &raw));
    ASSERT_EQ(raw.size(), 1u);
    // Starting from a non-empty key shows that the call appends and leaves what was there.
    std::string key = "before";
    EXPECT_TRUE(internal::DocumentStore::appendDocumentKey(key, raw[0].path));
    EXPECT_EQ(key, "before" + internal::DocumentStore::documentKey(made));
    // Below a made path, a collection and its documents are whole paths again.
    const ResourcePath deeper = made.appending("shots").appending("s1");
    EXPECT_EQ(deeper, ResourcePath::parse(text + "/shots/s1"));
    // The first parent() returns the flat block that appending("shots") made; the second copies
    // all of its segments but the last, and that copy must equal `made`.
    EXPECT_EQ(deeper.parent().parent(), made);
  }
}

TEST(ResourcePathTest, KeyFromPathBytesSkipsOtherFieldsAndRefusesWhatDoesNotRead) {
  using internal::DocumentStore;
  using namespace std::string_literals;
  const std::string ab = DocumentStore::documentKey(ResourcePath::parse("a/b"));
  // The literals are split because a hex escape takes every hex digit after it: "\x01a" would be
  // one character, not two. All three texts must give the key of "a/b".
  const std::vector<std::pair<std::string, const char*>> read = {
      {"\x0a\x01" "a" "\x0a\x01" "b"s, "segments"},
      {"\x10\x05" "\x0a\x01" "a" "\x19" "12345678" "\x0a\x01" "b" "\x25" "1234"s, "other fields between"},
      {"\x12\x02" "xy" "\x0a\x01" "a" "\x0a\x01" "b"s, "another field's bytes"},
  };
  for (const auto& [bytes, what] : read) {
    std::string key = "k";
    EXPECT_TRUE(DocumentStore::appendDocumentKey(key, bytes)) << what;
    EXPECT_EQ(key, "k" + ab) << what;
  }
  // The s suffix makes strings of full length; as a plain C string, the one that begins with a
  // zero byte would be empty.
  const std::vector<std::pair<std::string, const char*>> unread = {
      {"\x0a\x05" "ab"s, "a segment past the end"},
      {"\x0a\x01" "a" "\x0a"s, "a length missing"},
      {"\x0a\x01" "a" "\x80\x80"s, "a tag cut short"},
      {"\x00\x01"s, "field zero"},
      {"\x0b\x01"s, "a group"},
      {"\x09\x01\x02"s, "eight bytes cut short"},
      {std::string(12, '\x80'), "a varint too long"},
  };
  for (const auto& [bytes, what] : unread) {
    std::string key = "k";
    EXPECT_FALSE(DocumentStore::appendDocumentKey(key, bytes)) << what;
    // A refusal leaves the key untouched, even where a whole segment "a" was readable before the
    // bad part.
    EXPECT_EQ(key, "k") << what;
  }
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
  // A collection at the root has no document above it, hence the optional that the line before
  // dereferences.
  EXPECT_FALSE(projects.parent().has_value());
  EXPECT_EQ(db->collection("projects/p1/status").path(), "projects/p1/status");

  // An id with "/" is one segment and stays one.
  auto key = projects.document("p1").collection("translationKeys").document("Yes/No");
  EXPECT_EQ(key.documentID(), "Yes/No");
  EXPECT_EQ(key.resourcePath().size(), 4u);
  EXPECT_EQ(key.path(), "projects/p1/translationKeys/Yes%2FNo");
  // path() gives the escaped text, so it can be passed back to document() and names the same
  // four-segment document.
  EXPECT_EQ(db->document(key.path()), key);
  key.setData({{"n", 1}});
  auto keys = platform::docdb::test::getDocs(key.parent());
  ASSERT_EQ(keys.count(), 1u);
  EXPECT_EQ(keys.documents[0].documentID(), "Yes/No");
  // Unescaped, "Yes/No" splits in two. The "x" brings the path to six segments, an even number as
  // a document needs; with five it would name a collection.
  EXPECT_FALSE(platform::docdb::test::getDoc(db->document("projects/p1/translationKeys/Yes/No/x")).exists());

  EXPECT_THROW(projects.document(""), DocdbError);
  EXPECT_THROW(projects.document("p1").collection(""), DocdbError);
  // The depth decides: "projects/p1" has two segments and is no collection, "projects" has one and
  // is no document.
  EXPECT_THROW(db->collection("projects/p1"), DocdbError);
  EXPECT_THROW(db->document("projects"), DocdbError);

  auto autoId = projects.document().documentID();
  EXPECT_EQ(autoId.size(), 20u);
  // The cast is needed because std::isalnum is undefined for negative values, which a plain char
  // can have.
  for (char c : autoId) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << autoId;
  EXPECT_NE(autoId, projects.document().documentID());
}

}  // namespace
