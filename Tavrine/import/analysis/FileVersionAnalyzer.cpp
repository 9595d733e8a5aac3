#include "Tavrine/import/analysis/FileVersionAnalyzer.h"

#include <cstring>
#include <nlohmann/json.hpp>

#include "Tavrine/import/importers/XliffFileImporter.h"
#include "Tavrine/import/support/ExceptionCatcher.h"
#include "Tavrine/import/support/Xml.h"
#include "platform/json/ParseJson.h"

namespace tavrine {

SupportedFileVersion FileVersionAnalyzerImpl::analyze(SupportedImportFile format, std::string_view contents) const {
  using V = SupportedFileVersion;
  V answer = V::notApplicable;
  std::optional<CaughtError> error;
  ExceptionCatcher::catchException(
      [&] {
        switch (format) {
          case SupportedImportFile::xliff: {
            pugi::xml_document document;
            if (!loadXml(document, contents)) return;
            const auto version = xliffVersionOf(document.document_element());
            if (version == "1.2") answer = V::version1_2;
            if (version == "2.0") answer = V::version2_0;
            return;
          }
          case SupportedImportFile::xcodeStringCatalog: {
            const auto json = platform::parseJsonOrDiscarded(contents);
            if (json.is_object()) {
              const auto it = json.find("version");
              if (it != json.end() && it->is_string() && it->get<std::string>() == "1.0") answer = V::version1_0;
            }
            return;
          }
          case SupportedImportFile::resourcesFile: {
            pugi::xml_document document;
            if (!loadXml(document, contents)) return;
            for (auto child : document.document_element().children("resheader")) {
              if (std::strcmp(child.attribute("name").value(), "version") != 0) continue;
              if (std::string_view(child.child("value").text().get()) == "2.0") {
                answer = V::version2_0;
                return;
              }
            }
            return;
          }
          default:
            return;
        }
      },
      error);
  return answer;
}

}  // namespace tavrine
