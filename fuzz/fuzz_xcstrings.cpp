#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "Tavrine/import/support/JsonDocument.h"
#include "fuzz/FuzzImport.h"
#include "platform/json/ParseJson.h"

// The catalog's own JSON reader must give the library's tree, or refuse what
// the library refuses, before the input goes through the importer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Ours refuses what nests deeper than it is asked to read; the importer
  // refuses such a document before either reader sees it.
  const auto opening = std::count(bytes.begin(), bytes.end(), '[') + std::count(bytes.begin(), bytes.end(), '{');
  if (opening > 256) return tavrine::fuzz::importOnce(tavrine::SupportedImportFile::xcodeStringCatalog, data, size);
  const auto document = tavrine::JsonDocument::read(bytes);
  const auto ours = document ? document->root().toJson() : nlohmann::json(nlohmann::json::value_t::discarded);
  const auto theirs = platform::parseJsonOrDiscarded(bytes);
  if (ours.is_discarded() != theirs.is_discarded()) std::abort();
  if (!ours.is_discarded() && (ours != theirs || ours.dump() != theirs.dump())) std::abort();
  // What the importer writes back is dumped from our document directly.
  if (document) {
    std::string written;
    document->root().dump(written);
    if (written != theirs.dump()) std::abort();
  }
  return tavrine::fuzz::importOnce(tavrine::SupportedImportFile::xcodeStringCatalog, data, size);
}
