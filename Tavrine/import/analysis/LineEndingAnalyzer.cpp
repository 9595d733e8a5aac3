/*
 * Finds the line ending by decoding the text and searching it, with the format's default standing
 * whenever that gives no answer.
 */
#include "Tavrine/import/analysis/LineEndingAnalyzer.h"

#include "Tavrine/import/model/ImportFormats.h"
#include "Tavrine/import/support/ExceptionCatcher.h"
#include "Tavrine/import/support/TextDecoding.h"

namespace tavrine {

NewLine LineEndingAnalyzerImpl::analyze(SupportedImportFile format, std::string_view contents) const {
  NewLine answer = defaultNewLine(format);
  std::optional<CaughtError> error;
  ExceptionCatcher::catchException(
      [&] {
        auto text = decodeUtf8(contents);
        // UTF-16 is tried only when the bytes are not readable as UTF-8.
        if (!text) text = decodeUtf16(contents, false);
        if (!text) text = decodeUtf16(contents, true);
        if (!text) return;
        // Has to come before the search for \n, which every \r\n also contains.
        if (text->find("\r\n") != std::string::npos) {
          answer = NewLine::windowsStyle;
        } else if (text->find('\n') != std::string::npos) {
          answer = NewLine::unixStyle;
        }
      },
      error);
  return answer;
}

}  // namespace tavrine
