/*
 * Provides small text helpers: the extension of a document's file name, and the joining of
 * attributed texts in which blank sides are dropped.
 */
#include "Tavrine/export/model/BodyText.h"
#include "Tavrine/export/model/LocalizableContent.h"
#include "Tavrine/shared/BlankText.h"

namespace tavrine {

std::optional<std::string> fileExtension(const LocalizableContentViewModel& content) {
  const auto dot = content.fileName.rfind('.');
  // A trailing dot yields an empty extension, not none: "a." gives "", "a.tar.gz" gives "gz".
  if (dot == std::string::npos) return std::nullopt;
  return content.fileName.substr(dot + 1);
}

std::map<std::string, std::string> bodyTextAttributes() {
  return {{"font", "body"}, {"foregroundColor", "label"}};
}

AttributedText appendingNonBlank(const AttributedText& receiver, const AttributedText& other, bool newline) {
  const bool receiverBlank = isBlank(receiver.string);
  const bool otherBlank = isBlank(other.string);
  if (receiverBlank && otherBlank) return AttributedText();
  AttributedText out;
  if (!receiverBlank) out = receiver;
  if (otherBlank) return out;
  if (newline && !receiverBlank) out.string += '\n';
  // Runs of the second text count from its own start. Appending "cd" to "ab" with a newline puts
  // it at 3, so a run at 0 moves to 3.
  const auto offset = out.string.size();
  out.string += other.string;
  for (auto run : other.runs) {
    run.start += offset;
    out.runs.push_back(std::move(run));
  }
  return out;
}

}  // namespace tavrine
