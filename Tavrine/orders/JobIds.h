#pragma once
// What every job sent to the human-translation service carries: its composite
// id (seven parts joined by "|~|", echoed back by the service), the fixed
// notes to translators about plural groups, and the job body with each
// placeholder of our own style wrapped in "[[" "]]" so that it reaches the
// translators in triple brackets. Stateless; any thread.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Tavrine/projects/SupportedBaseLanguage.h"
#include "Tavrine/shared/coded/PluralForm.h"

namespace tavrine {

struct GengoJobIdParts {
  std::string orgId;
  std::string projectId;
  std::string orderId;
  std::string keyId;
  std::string jobId;  // the job's number within its quote, in decimal
  std::string localeId;
  PluralForm pluralForm = PluralForm::other;
  friend bool operator==(const GengoJobIdParts&, const GengoJobIdParts&) = default;
};

class GengoJobIdParser {
 public:
  virtual ~GengoJobIdParser() = default;
  virtual std::string makeJobId(const GengoJobIdParts& parts) const = 0;
  // None for a text of fewer than seven parts; parts after the seventh are
  // dropped; a seventh part that is no plural form's name reads as other.
  virtual std::optional<GengoJobIdParts> parseJobId(std::string_view jobId) const = 0;
};

class GengoJobIdParserImpl : public GengoJobIdParser {
 public:
  std::string makeJobId(const GengoJobIdParts& parts) const override;
  std::optional<GengoJobIdParts> parseJobId(std::string_view jobId) const override;
};

// The number that selects a plural form in a language, for the translator's note.
using PluralExampleNumber = std::function<double(SupportedBaseLanguage, PluralForm)>;

class CommentGenerator {
 public:
  virtual ~CommentGenerator() = default;
  // The order-wide note on plural variations: fifteen sentences, two of them on new lines.
  virtual std::string groupedJobsComment() const = 0;
  // The note of one job of a plural key: its place in the bundle, its variant and an example number.
  virtual std::string pluralBundleComment(PluralForm form, SupportedBaseLanguage language) const = 0;
};

class CommentGeneratorImpl : public CommentGenerator {
 public:
  explicit CommentGeneratorImpl(PluralExampleNumber exampleNumber);
  std::string groupedJobsComment() const override;
  std::string pluralBundleComment(PluralForm form, SupportedBaseLanguage language) const override;

 private:
  PluralExampleNumber exampleNumber_;
};

class GengoTextConverter {
 public:
  virtual ~GengoTextConverter() = default;
  // Trimmed, each placeholder of our own style wrapped in "[[" and "]]".
  virtual std::string jobBody(std::string_view phrase) const = 0;
};

class GengoTextConverterImpl : public GengoTextConverter {
 public:
  std::string jobBody(std::string_view phrase) const override;
};

// The shortest text that reads back as `value`, always with a fraction ("1.0", "1.5").
std::string exampleNumberText(double value);

}  // namespace tavrine
