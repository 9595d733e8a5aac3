/*
 * Checks which kind a file name leads to, and the type, icon and raw-value tables that go with
 * each kind.
 */
#include <gtest/gtest.h>

#include "Tavrine/shared/ImportableImageTypes.h"
#include "Tavrine/shared/ui/ImportableImageFile.h"

namespace tavrine {
namespace {

using K = ImportableImageUti;

TEST(ImportableImageFileTest, KindFromTheNameOnly) {
  struct Case {
    const char* name;
    K kind;
  };
  // None of these files has to exist, since the name alone decides; upper-case extensions count as
  // well.
  for (auto [name, kind] : {Case{"a.png", K::png}, Case{"a.jpg", K::jpeg}, Case{"b.JPEG", K::jpeg},
                            Case{"c.jp2", K::jpeg2000}, Case{"d.svg", K::svg}, Case{"e.pdf", K::pdf},
                            Case{"f.gif", K::unsupported}, Case{"g.heic", K::unsupported},
                            Case{"noextension", K::unsupported}, Case{"/tmp/x.txt", K::unsupported}})
    EXPECT_EQ(importableImageKind(name), kind) << name;
}

TEST(ImportableImageFileTest, TypesOfEachKind) {
  // JPEG 2000 is a kind of its own when a name is read, yet reports the MIME type of JPEG.
  EXPECT_EQ(mimeType(K::jpeg2000), "image/jpeg");
  EXPECT_EQ(mimeType(K::unsupported), "text/plain");
  EXPECT_EQ(iconName(K::pdf), "icon_file_pdf");
  EXPECT_EQ(iconName(K::unsupported), "icon_file_unknown");
  EXPECT_EQ(imageKindId(K::png), "uti: image/png, mime type: image/png, file extension: png");
  const auto& accepted = acceptedImageTypeIdentifiers();
  ASSERT_EQ(accepted.size(), 5u);
  for (const auto& type : accepted) EXPECT_FALSE(type.empty());
  EXPECT_EQ(toRaw(K::jpeg), "jpeg");
  // Raw values are case-sensitive, unlike file extensions: "JPEG" gives nothing.
  EXPECT_FALSE(fromRaw<K>("JPEG"));
}

}  // namespace
}  // namespace tavrine
