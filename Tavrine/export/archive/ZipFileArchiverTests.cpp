/*
 * Exercises the archiver and its writer by building small archives and reading them back, on disk
 * and in memory. The cases cover the converted bytes, the refusal of unsafe names and bad text,
 * the Unix modes of files and folders, how progress counts, and a failure to write. An archive on
 * disk has to be closed before it is read back, as its entries are not at the path until then.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <map>

#include "Tavrine/export/archive/ZipFileArchiver.h"
#include "Tavrine/export/generators/ExportTestSupport.h"
#include "Tavrine/export/model/ExportError.h"
#include "testsupport/TestSupport.h"

namespace tavrine::zip_file_archiver_tests {
namespace zip_file_archiver_tests {

using test::readArchive;

SerializedExportFile textFile(std::string text, SupportedFileEncoding encoding = SupportedFileEncoding::utf8) {
  SerializedExportFile file;
  file.serializedContent = std::move(text);
  file.fileSpecs.fileEncoding = encoding;
  return file;
}

TEST(ZipFileArchiver, AddsEncodedEntriesUnderConfinedNames) {
  const auto path = test::makeTempDir() / "export.zip";
  ZipArchiveWriter archive(path);
  const ZipFileArchiverImpl archiver;
  ExportProgress progress;
  SerializedExportFile json;
  // Ready data, so the UTF-16 asked for below must have no effect on it: the entry is expected
  // back byte for byte.
  json.dataContent = std::string("{\"a\" : \"\xC3\xA4\"}");
  json.fileSpecs.fileEncoding = SupportedFileEncoding::utf16LE;
  EXPECT_EQ(archiver.addSerializedExportFile(archive, json, "/Game/de.json", &progress).result,
            SingleContentExportResult::success);
  EXPECT_EQ(archiver.addSerializedExportFile(archive, textFile("\xC3\xA4", SupportedFileEncoding::utf16LE),
                                             "//de.lproj/Localizable.strings", &progress).result,
            SingleContentExportResult::success);
  EXPECT_EQ(archiver.addSerializedExportFile(archive, textFile("A", SupportedFileEncoding::utf16BE), "be.txt", nullptr)
                .result,
            SingleContentExportResult::success);
  using R = SingleContentExportResult;
  using E = TavrineError::Case;
  // `error` tells an unsafe path from an entry that fails at encoding; the empty path belongs to
  // the second group.
  struct Refused {
    SerializedExportFile file;
    std::string path;
    R result;
    E error;
  } refused[] = {
      // A path that climbs out says so, rather than blaming the text's encoding.
      {textFile("x"), "/a/../../etc/passwd", R::fileCannotBeAddedToZipArchive, E::fileCannotBeAddedToArchive},
      {textFile("x"), "a\\..\\b", R::fileCannotBeAddedToZipArchive, E::fileCannotBeAddedToArchive},
      {textFile("x"), "", R::fileEncodingFailed, E::exportFileCannotBeConvertedToUtf8},
      {textFile("\xFF", SupportedFileEncoding::utf16LE), "bad.txt", R::fileEncodingFailed,
       E::exportFileCannotBeConvertedToUtf8},
  };
  for (const auto& r : refused) {
    const auto result = archiver.addSerializedExportFile(archive, r.file, r.path, &progress);
    EXPECT_EQ(result.result, r.result) << r.path;
    // An assertion, since the next line dereferences the error.
    ASSERT_TRUE(result.error.has_value()) << r.path;
    EXPECT_EQ(result.error->errorCase(), r.error) << r.path;
  }
  // The JSON and the strings file count. be.txt was added without a progress, and the four refused
  // files do not advance it.
  EXPECT_EQ(progress.completedUnitCount, 2);
  archive.close();
  const auto entries = readArchive(path);
  // C3 A4 is U+00E4, hence E4 00 in little endian, and "A" is 00 41 in big endian. The lengths are
  // given because the zero byte would end a plain literal; "\x00" "A" is split, or the A would be
  // read as a hex digit.
  EXPECT_EQ(entries, (std::map<std::string, std::string>{
                         {"Game/de.json", "{\"a\" : \"\xC3\xA4\"}"},
                         {"de.lproj/Localizable.strings", std::string("\xE4\x00", 2)},
                         {"be.txt", std::string("\x00" "A", 2)},
                     }));
}

TEST(ZipFileArchiver, InMemoryArchiveAndDocuments) {
  ZipArchiveWriter archive;
  const ZipFileArchiverImpl archiver;
  ExportProgress progress;
  EXPECT_EQ(archiver.addLocalizableDocument(&archive, "%PDF", "k1/pt-BR.pdf", &progress), SingleContentExportResult::success);
  EXPECT_EQ(archiver.addLocalizableDocument(&archive, "x", "../up.pdf", &progress),
            SingleContentExportResult::fileCannotBeAddedToZipArchive);
  // Without an archive (a delivery into folders) the document counts as done.
  EXPECT_EQ(archiver.addLocalizableDocument(nullptr, "x", "k2/de.pdf", &progress), SingleContentExportResult::success);
  // Here the refused document counts as well, so the progress is 1 + 1 + 1.
  EXPECT_EQ(progress.completedUnitCount, 3);
  EXPECT_EQ(test::readArchiveBytes(archive.closeToBytes()), (std::map<std::string, std::string>{{"k1/pt-BR.pdf", "%PDF"}}));
  // An archive without entries still has to open, as one with no files in it.
  ZipArchiveWriter empty;
  EXPECT_TRUE(test::readArchiveBytes(empty.closeToBytes()).empty());
}

TEST(ZipFileArchiver, EntriesCarryUnixModesAndTheirFoldersEntriesOfTheirOwn) {
  const auto path = test::makeTempDir() / "modes.zip";
  ZipArchiveWriter archive(path);
  ASSERT_TRUE(archive.add("values-de/strings.xml", "<resources/>", nullptr));
  // Shares values-de/ with the file above; adding that folder twice would make this call fail.
  ASSERT_TRUE(archive.add("values-de/more/a.txt", "a", nullptr));
  ASSERT_TRUE(archive.add("top.txt", "t", nullptr));
  archive.close();

  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
  ASSERT_NE(zip, nullptr);
  std::map<std::string, unsigned> modes;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    ASSERT_EQ(zip_file_get_external_attributes(zip, zip_uint64_t(i), 0, &system, &attributes), 0);
    EXPECT_EQ(system, ZIP_OPSYS_UNIX);
    // The upper 16 bits hold the mode, so the shift drops the MS-DOS bit of a folder: 41ED0010
    // becomes 41ED, which is 040755.
    modes[zip_get_name(zip, zip_uint64_t(i), 0)] = attributes >> 16;
  }
  zip_close(zip);
  EXPECT_EQ(modes, (std::map<std::string, unsigned>{{"values-de/", 040755},
                                                     {"values-de/strings.xml", 0100644},
                                                     {"values-de/more/", 040755},
                                                     {"values-de/more/a.txt", 0100644},
                                                     {"top.txt", 0100644}}));
}

// The writer's whole life is inside the statement, so the throw may come from creating it or from
// closing it.
TEST(ZipFileArchiver, ArchiveThatCannotBeCreatedFails) {
  // libzip writes the file on close, so the missing folder shows there.
  EXPECT_THROW(
      {
        ZipArchiveWriter archive(test::makeTempDir() / "missing" / "x.zip");
        archive.add("a.txt", "a", nullptr);
        archive.close();
      },
      ExportError);
}

}  // namespace zip_file_archiver_tests
}  // namespace tavrine::zip_file_archiver_tests
