/*
 * Turns generated export files into entries of a zip archive through libzip. An entry's path is
 * confined first, its text is then checked as UTF-8 and converted to the file's encoding, and the
 * writer adds it together with the folders above it. libzip reads the entries' bytes only while
 * closing, so the writer keeps them until then, and closing is a required last step: a writer
 * destroyed without it leaves nothing written. Refused entries come back as results, while a
 * failure to create or close the archive throws ExportError.
 */
#include "Tavrine/export/archive/ZipFileArchiver.h"

#include <zip.h>

#include <bit>
#include <deque>
#include <fstream>
#include <mutex>
#include <set>

#include "Tavrine/export/model/ExportError.h"
#include "Tavrine/export/paths/DynamicPathParser.h"
#include "Tavrine/shared/TavrineLogger.h"

namespace tavrine {

namespace {

// Decodes UTF-8 strictly; none for malformed input.
std::optional<std::u32string> decodeUtf8(std::string_view text) {
  // The smallest code point that needs 0, 1, 2 or 3 continuation bytes; a smaller one is an
  // overlong form. C0 80 decodes to 0, below 0x80, and is refused.
  static constexpr char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the number of continuation bytes: C3 (110 00011) has 1. The 4
    // marks a byte that cannot start a character, such as a stray 80 or an FF.
    const std::size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
    if (extra == 4 || i + extra >= text.size() + (extra == 0 ? 1 : 0)) return std::nullopt;
    char32_t code = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next >> 6) != 2) return std::nullopt;
      code = (code << 6) | (next & 0x3F);
    }
    // Surrogates, D800 to DFFF, and values above 10FFFF are no characters, even though the bit
    // pattern can hold them.
    if (code < minimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return std::nullopt;
    out += code;
    i += extra + 1;
  }
  return out;
}

std::string utf16(const std::u32string& text, bool bigEndian, bool bom) {
  std::string out;
  auto put = [&](char16_t unit) {
    const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
    if (bigEndian) {
      out += hi;
      out += lo;
    } else {
      out += lo;
      out += hi;
    }
  };
  if (bom) put(0xFEFF);
  for (char32_t c : text) {
    if (c >= 0x10000) {
      // A character above FFFF becomes a surrogate pair. For U+1F600, the remainder F600 gives
      // D800 + 3D = D83D and DC00 + 200 = DE00.
      put(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      put(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      put(static_cast<char16_t>(c));
    }
  }
  return out;
}

}  // namespace

bool isWellFormedUtf8(std::string_view text) { return decodeUtf8(text).has_value(); }

std::optional<std::string> encodedContent(const SerializedExportFile& file) {
  // Ready data goes out as it is: neither checked as UTF-8 nor converted, whatever encoding the
  // file names.
  if (file.dataContent) return file.dataContent;
  const std::string text = file.serializedContent.value_or(std::string());
  const auto decoded = decodeUtf8(text);
  if (!decoded) return std::nullopt;
  switch (file.fileSpecs.fileEncoding) {
    case SupportedFileEncoding::utf8:
      return text;
    case SupportedFileEncoding::utf16BE:
      return utf16(*decoded, true, false);
    case SupportedFileEncoding::utf16LE:
      return utf16(*decoded, false, false);
    // Other encodings come out as UTF-16 in the machine's byte order, with a byte order mark so
    // that a reader can tell which it is.
    default:
      return utf16(*decoded, std::endian::native == std::endian::big, true);
  }
}

// `zip` is null once the archive is closed; `memory` is null for an archive on disk and after
// closeToBytes(). `buffers` is a deque because appending leaves its strings where they are; a
// growing vector would move them and break the pointers libzip holds.
struct ZipArchiveWriter::State {
  zip_t* zip = nullptr;
  zip_source_t* memory = nullptr;  // the in-memory archive's bytes, kept past close
  std::filesystem::path path;
  std::deque<std::string> buffers;  // libzip reads the bytes when the archive closes
  std::set<std::string> folders;     // folder entries added so far ("a/", "a/b/")
};

namespace {

// Unix modes in the external attributes, as unzip and file managers read
// them: without them an entry comes out world-writable.
constexpr zip_uint32_t kFileAttributes = (0100644u << 16);
constexpr zip_uint32_t kFolderAttributes = (040755u << 16) | 0x10u;  // 0x10: the MS-DOS folder bit

bool setAttributes(zip_t* zip, zip_int64_t index, zip_uint32_t attributes) {
  return zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, attributes) == 0;
}

}  // namespace

// libzip writes nothing for an archive without entries; an export of no
// files still delivers a valid, empty archive.
constexpr std::string_view emptyArchive("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22);

// libzip fills two static tables of the operations an archive needs on its first
// open, unguarded: a second thread opening meanwhile can see half of them and is
// refused with "Read-only archive". One open before any other fills them.
static void fillLibzipTablesOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    zip_error_t error;
    zip_error_init(&error);
    if (zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error)) {
      if (zip_t* zip = zip_open_from_source(source, ZIP_TRUNCATE, &error)) {
        zip_discard(zip);
      } else {
        zip_source_free(source);
      }
    }
    zip_error_fini(&error);
  });
}

ZipArchiveWriter::ZipArchiveWriter(const std::filesystem::path& path) : state_(std::make_unique<State>()) {
  fillLibzipTablesOnce();
  state_->path = path;
  int error = 0;
  // The file is not written yet: libzip does that in zip_close, so a missing folder can go
  // unnoticed here.
  state_->zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!state_->zip) {
    zip_error_t e;
    zip_error_init_with_code(&e, error);
    const std::string message = zip_error_strerror(&e);
    zip_error_fini(&e);
    throw ExportError("cannot create the archive " + path.string() + ": " + message);
  }
}

ZipArchiveWriter::ZipArchiveWriter() : state_(std::make_unique<State>()) {
  fillLibzipTablesOnce();
  zip_error_t error;
  zip_error_init(&error);
  state_->memory = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (state_->memory) {
    // Opening hands one reference to the archive, which gives it up on closing. This second one
    // keeps the bytes readable for closeToBytes().
    zip_source_keep(state_->memory);
    state_->zip = zip_open_from_source(state_->memory, ZIP_TRUNCATE, &error);
  }
  if (!state_->zip) {
    const std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    if (state_->memory) zip_source_free(state_->memory);
    state_->memory = nullptr;
    throw ExportError("cannot create an archive in memory: " + message);
  }
  zip_error_fini(&error);
}

ZipArchiveWriter::~ZipArchiveWriter() {
  if (state_ && state_->zip) zip_discard(state_->zip);
  if (state_ && state_->memory) zip_source_free(state_->memory);
}

// The name is used as given, so callers confine it first. A name already in the archive is refused
// by libzip, and `why` may be null.
bool ZipArchiveWriter::add(const std::string& entryName, std::string bytes, std::string* why) {
  if (!state_->zip) {
    if (why) *why = "the archive is closed";
    return false;
  }
  // Each folder on the way gets an entry of its own, so that it carries its mode.
  for (auto slash = entryName.find('/'); slash != std::string::npos; slash = entryName.find('/', slash + 1)) {
    // For values-de/more/a.txt this yields values-de/ and then values-de/more/, each with the
    // final slash that marks a folder.
    std::string folder = entryName.substr(0, slash + 1);
    // libzip refuses a folder that already exists, which would otherwise fail the second file in
    // it.
    if (state_->folders.contains(folder)) continue;
    const auto index = zip_dir_add(state_->zip, folder.c_str(), ZIP_FL_ENC_UTF_8);
    if (index < 0 || !setAttributes(state_->zip, index, kFolderAttributes)) {
      if (why) *why = zip_strerror(state_->zip);
      return false;
    }
    state_->folders.insert(std::move(folder));
  }
  auto& kept = state_->buffers.emplace_back(std::move(bytes));
  // The source only points into `kept`, and the last 0 leaves freeing the bytes to this writer.
  zip_source_t* source = zip_source_buffer(state_->zip, kept.data(), kept.size(), 0);
  if (!source) {
    if (why) *why = zip_strerror(state_->zip);
    return false;
  }
  const auto index = zip_file_add(state_->zip, entryName.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    if (why) *why = zip_strerror(state_->zip);
    // The archive owns the source once it is added; before that it must be freed here.
    zip_source_free(source);
    return false;
  }
  zip_set_file_compression(state_->zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
  if (!setAttributes(state_->zip, index, kFileAttributes)) {
    if (why) *why = zip_strerror(state_->zip);
    return false;
  }
  return true;
}

void ZipArchiveWriter::close() {
  if (!state_->zip) return;
  // Compressing and writing happen here. When it fails, libzip keeps the archive object alive, so
  // it is discarded and set to null lest the destructor release it twice.
  if (zip_close(state_->zip) != 0) {
    const std::string message = zip_strerror(state_->zip);
    zip_discard(state_->zip);
    state_->zip = nullptr;
    throw ExportError("cannot write the archive: " + message);
  }
  state_->zip = nullptr;
  state_->buffers.clear();
  if (!state_->memory && !std::filesystem::exists(state_->path)) {
    std::ofstream out(state_->path, std::ios::binary | std::ios::trunc);
    out << emptyArchive;
    if (!out.flush()) throw ExportError("cannot write the archive " + state_->path.string());
  }
}

std::string ZipArchiveWriter::closeToBytes() {
  // An archive can be handed over once: `memory` is null afterwards, and a second call throws. A
  // close() beforehand does no harm, because closing again does nothing.
  if (!state_->memory) throw ExportError("the archive is not kept in memory");
  close();
  std::string bytes;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(state_->memory, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) && stat.size > 0) {
    if (zip_source_open(state_->memory) != 0) throw ExportError("cannot read the archive in memory");
    bytes.resize(stat.size);
    const auto read = zip_source_read(state_->memory, bytes.data(), stat.size);
    zip_source_close(state_->memory);
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) throw ExportError("cannot read the archive in memory");
  }
  zip_source_free(state_->memory);
  state_->memory = nullptr;
  if (bytes.empty()) bytes = emptyArchive;
  return bytes;
}

ZipAddResult ZipFileArchiverImpl::addSerializedExportFile(ZipArchiveWriter& archive, const SerializedExportFile& file,
                                                          const std::string& pathWithinArchive,
                                                          ExportProgress* progress) const {
  std::string why;
  const auto entry = relativeExportPath(pathWithinArchive, &why);
  // A path that climbs out of the archive or holds an unsafe name says so; an
  // empty one is reported like text that cannot be encoded.
  if (!entry && pathWithinArchive.find_first_not_of("/.") != std::string::npos) {
    // A refused path of slashes and dots alone, or an empty one, goes on to the check below.
    // "/a/../../etc/passwd" contains letters and is reported here.
    return {SingleContentExportResult::fileCannotBeAddedToZipArchive,
            TavrineError::fileCannotBeAddedToArchive(pathWithinArchive, why)};
  }
  const auto content = encodedContent(file);
  if (!entry || !content) {
    return {SingleContentExportResult::fileEncodingFailed, TavrineError::exportFileCannotBeConvertedToUtf8(pathWithinArchive)};
  }
  if (!archive.add(*entry, *content, &why)) {
    return {SingleContentExportResult::fileCannotBeAddedToZipArchive, TavrineError::fileCannotBeAddedToArchive(*entry, why)};
  }
  // Reached only on success, so refused files do not count as progress, unlike in
  // addLocalizableDocument().
  if (progress) progress->advance();
  return {};
}

SingleContentExportResult ZipFileArchiverImpl::addLocalizableDocument(ZipArchiveWriter* archive, std::string documentData,
                                                                      const std::string& pathWithinArchive,
                                                                      ExportProgress* progress) const {
  auto result = SingleContentExportResult::success;
  if (archive) {
    std::string why;
    const auto entry = relativeExportPath(pathWithinArchive, &why);
    // `why` comes from whichever step refused, and the data is moved only after the path was
    // accepted.
    if (!entry || !archive->add(*entry, std::move(documentData), &why)) {
      logEvent(LogEvent::failureToAddFileToZipArchiveWhileExporting,
               std::make_exception_ptr(TavrineError::fileCannotBeAddedToArchive(pathWithinArchive, why)),
               "while exporting data out of tavrine from localizable content generator", __FILE__, __func__,
               __LINE__);
      result = SingleContentExportResult::fileCannotBeAddedToZipArchive;
    }
  }
  if (progress) progress->advance();
  return result;
}

}  // namespace tavrine
