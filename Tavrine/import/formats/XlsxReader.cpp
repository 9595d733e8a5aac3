/*
 * Reads a workbook held in memory, unpacking one part at a time. Shared strings come first, then
 * the workbook and its relations lead to the part of the first sheet, whose cells are turned into
 * views of stored texts. The outcome starts as an error, turns to no sheet once the strings are
 * in, and to a sheet when its data is found; early returns rely on it being right at that point.
 */
#include "Tavrine/import/formats/XlsxReader.h"

#include <zip.h>

#include <cstring>
#include <memory>

#include "Tavrine/import/support/Xml.h"

namespace tavrine {
namespace {

struct Archive {
  zip_t* zip = nullptr;
  // Discards rather than closes, as nothing is to be written; this covers every return once the
  // archive is open.
  ~Archive() {
    if (zip) zip_discard(zip);
  }
};

// A part's bytes; none when missing, too large once inflated or unreadable.
std::optional<std::string> readPart(zip_t* zip, const std::string& name, std::string& error) {
  // A part that is not found or cannot be opened leaves `error` as it was, and that is how the
  // caller tells an absent part from a refused one.
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat(zip, name.c_str(), 0, &stat) != 0) return std::nullopt;
  if ((stat.valid & ZIP_STAT_SIZE) && stat.size > kXlsxPartLimit) {
    error = "part " + name + " is larger than the limit";
    return std::nullopt;
  }
  zip_file_t* file = zip_fopen(zip, name.c_str(), 0);
  if (!file) return std::nullopt;
  std::string out;
  char buffer[65536];
  while (true) {
    const auto n = zip_fread(file, buffer, sizeof buffer);
    if (n < 0) {
      error = "part " + name + " cannot be read";
      zip_fclose(file);
      return std::nullopt;
    }
    if (n == 0) break;
    // The stored size can lie; the limit holds for what is actually inflated.
    if (out.size() + static_cast<std::size_t>(n) > kXlsxPartLimit) {
      error = "part " + name + " is larger than the limit";
      zip_fclose(file);
      return std::nullopt;
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
  zip_fclose(file);
  return out;
}

std::string sharedStringText(const pugi::xml_node& si) {
  // Plain (<t>) or rich text runs (<r><t>), phonetic runs left out.
  std::string out;
  if (auto t = si.child("t")) out += t.text().get();
  // Runs are joined with nothing between them: Hel and lo give Hello.
  for (auto r : si.children("r")) out += r.child("t").text().get();
  return out;
}

std::string resolvedTarget(const std::string& target) {
  if (!target.empty() && target[0] == '/') return target.substr(1);
  return "xl/" + target;
}

}  // namespace

XlsxReadResult readFirstXlsxSheet(std::string_view bytes) {
  XlsxReadResult result;
  zip_error_t zipError;
  zip_error_init(&zipError);
  // The zero means the library does not free the buffer, and it makes no copy either, so `bytes`
  // must outlive the archive.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zipError);
  if (!source) {
    result.error = zip_error_strerror(&zipError);
    zip_error_fini(&zipError);
    return result;
  }
  Archive archive;
  archive.zip = zip_open_from_source(source, ZIP_RDONLY, &zipError);
  if (!archive.zip) {
    result.error = zip_error_strerror(&zipError);
    // The archive takes over the source only when it opens; after a failure it still has to be
    // freed here.
    zip_source_free(source);
    zip_error_fini(&zipError);
    return result;
  }
  zip_error_fini(&zipError);

  std::string error;
  const auto shared = readPart(archive.zip, "xl/sharedStrings.xml", error);
  if (!error.empty()) {
    result.error = error;
    return result;
  }
  if (!shared) {
    result.outcome = XlsxReadResult::Outcome::noSharedStrings;
    return result;
  }
  // Appending to a deque leaves its earlier strings where they are, so views into them stay valid
  // as more are added.
  auto& texts = result.sheet.texts;
  std::vector<std::string_view> strings;
  {
    pugi::xml_document document;
    if (!loadXml(document, *shared, true)) {
      result.error = "shared strings are not readable";
      return result;
    }
    // Empty strings are stored too, since cells refer to these by position.
    for (auto si : document.document_element().children("si")) strings.push_back(texts.emplace_back(sharedStringText(si)));
  }
  const auto workbook = readPart(archive.zip, "xl/workbook.xml", error);
  const auto relations = readPart(archive.zip, "xl/_rels/workbook.xml.rels", error);
  if (!error.empty()) {
    result.error = error;
    return result;
  }
  result.outcome = XlsxReadResult::Outcome::noSheet;
  if (!workbook || !relations) return result;
  pugi::xml_document workbookDocument, relationsDocument;
  if (!loadXml(workbookDocument, *workbook) || !loadXml(relationsDocument, *relations)) {
    result.outcome = XlsxReadResult::Outcome::error;
    result.error = "the workbook is not readable";
    return result;
  }
  const auto firstSheet = workbookDocument.document_element().child("sheets").child("sheet");
  if (!firstSheet) return result;
  // Matched with its prefix as written, since the XML parser does not resolve namespaces.
  const std::string relationId = firstSheet.attribute("r:id").value();
  std::string target;
  for (auto relation : relationsDocument.document_element().children("Relationship")) {
    if (relationId == relation.attribute("Id").value()) target = relation.attribute("Target").value();
  }
  if (target.empty()) return result;
  const auto sheet = readPart(archive.zip, resolvedTarget(target), error);
  if (!error.empty()) {
    result.outcome = XlsxReadResult::Outcome::error;
    result.error = error;
    return result;
  }
  if (!sheet) return result;
  pugi::xml_document sheetDocument;
  if (!loadXml(sheetDocument, *sheet, true)) {
    result.outcome = XlsxReadResult::Outcome::error;
    result.error = "the worksheet is not readable";
    return result;
  }
  const auto data = sheetDocument.document_element().child("sheetData");
  if (!data) return result;
  result.outcome = XlsxReadResult::Outcome::sheet;
  std::size_t expanded = 0;
  for (auto row : data.children("row")) {
    std::vector<std::optional<std::string_view>> cells;
    for (auto cell : row.children("c")) {
      const std::string_view type = cell.attribute("t").value();
      std::optional<std::string_view> text;
      if (type == "inlineStr") {
        text = texts.emplace_back(sharedStringText(cell.child("is")));
      } else if (auto v = cell.child("v")) {
        if (type == "s") {
          const auto index = static_cast<std::size_t>(std::strtoul(v.text().get(), nullptr, 10));
          // An index past the table leaves the cell without text.
          if (index < strings.size()) text = strings[index];
        } else {
          // Numbers and other types keep the text as stored, such as 3.5.
          text = texts.emplace_back(v.text().get());
        }
      }
      if (text && text->empty()) text.reset();
      // One large shared string behind many cells must not become gigabytes of values.
      if (text && (expanded += text->size()) > kXlsxTextLimit) {
        // With a shared string of 1,000,000 bytes, 104 cells pass and the 105th is refused. The
        // reset drops the rows read so far and puts the outcome back to error.
        result = {};
        result.error = "the worksheet's text is larger than the limit";
        return result;
      }
      // A cell without text still takes its place in the row.
      cells.push_back(text);
    }
    result.sheet.rows.push_back(std::move(cells));
  }
  return result;
}

}  // namespace tavrine
