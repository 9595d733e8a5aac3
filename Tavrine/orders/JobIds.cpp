#include "Tavrine/orders/JobIds.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "Tavrine/translations/detection/BasePlaceholderDetector.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/shared/BlankText.h"

namespace tavrine {

std::string GengoJobIdParserImpl::makeJobId(const GengoJobIdParts& p) const {
  const std::string sep(compositeIdSeparator);
  return p.orgId + sep + p.projectId + sep + p.orderId + sep + p.keyId + sep + p.jobId + sep + p.localeId + sep +
         std::string(toRaw(p.pluralForm));
}

std::optional<GengoJobIdParts> GengoJobIdParserImpl::parseJobId(std::string_view jobId) const {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = jobId.find(compositeIdSeparator, start);
    if (at == std::string_view::npos) {
      parts.emplace_back(jobId.substr(start));
      break;
    }
    parts.emplace_back(jobId.substr(start, at - start));
    start = at + compositeIdSeparator.size();
  }
  if (parts.size() < 7) return std::nullopt;
  return GengoJobIdParts{parts[0], parts[1], parts[2], parts[3], parts[4], parts[5],
                         fromRaw<PluralForm>(parts[6]).value_or(PluralForm::other)};
}

CommentGeneratorImpl::CommentGeneratorImpl(PluralExampleNumber exampleNumber) : exampleNumber_(std::move(exampleNumber)) {}

std::string CommentGeneratorImpl::groupedJobsComment() const {
  return "This order contains jobs that should be grouped and translated together. "
         "You can tell this because some translation requests will look near identical to one and other. "
         "These identical translation requests are referred as plural variations. "
         "Generally these plural sentences will include either a numeric value (like one or zero) or triple brackets "
         "such as [[[...]]]. "
         "The content in triple brackets will be replaced with an actual number when the software runs. "
         "You are requested to provide the correct translations while considering how the target language handles "
         "numerical values in a sentence.\n"
         "For example you may get two near identical translation requests such as following: "
         "1. You have [[[%d]]] new message. 2. You have [[[%d]]] new messages. "
         "If the variable were 1, you would use the first plural phrase. "
         "If the variable were 10, then you would use the second plural phrase. "
         "Application or website automatically selects the correct plural variant depending on the numeric value. "
         "This is why we have to provide and translate all possible plural variants.\n"
         "When a job is part of a plural group, it will clearly indicate so in the comments of each job. "
         "The comments in each translation request will also indicate how the variable in triple brackets will be "
         "replaced. "
         "Please pay close attention to the instructions in the comments, especially for plural phrases.";
}

std::string exampleNumberText(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("0");
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

std::string CommentGeneratorImpl::pluralBundleComment(PluralForm form, SupportedBaseLanguage language) const {
  const auto forms = pluralForms(language);
  const auto it = std::find(forms.begin(), forms.end(), form);
  const std::size_t position = it == forms.end() ? 0 : std::size_t(it - forms.begin()) + 1;
  const double example = exampleNumber_ ? exampleNumber_(language, form) : 0.0;
  return "This job is part of a plural bundle. " + std::to_string(position) + " of " + std::to_string(forms.size()) +
         " The plural variant of this job is " + std::string(toRaw(form)) +
         " If the source phrase includes a variable in a triple bracket, it will be replaced by a number such as this: " +
         exampleNumberText(example) +
         " Please translate this source text while taking into account how to say it with this numeric value in "
         "mind. You need to translate all of the jobs under the same bundle together to ensure consistency.";
}

std::string GengoTextConverterImpl::jobBody(std::string_view phrase) const {
  std::string body(trimmingWhiteSpaceAndNewlines(phrase));
  // Last first, so the earlier ranges stay valid.
  for (const auto& p : detectTavrineStylePlaceholders(body)) {
    if (p.range.end <= p.range.start || p.range.end > body.size()) continue;
    body.insert(p.range.end, "]]");
    body.insert(p.range.start, "[[");
  }
  return body;
}

}  // namespace tavrine
