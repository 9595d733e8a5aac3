#include "Tavrine/modules/translations/keys/OrderLockFields.h"

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/projects/RecordFields.h"

namespace tavrine {

std::vector<KeySnapshot> orderKeySnapshots(const OrderViewModel& order) {
  std::vector<KeySnapshot> out;
  const auto* list = fields::find(order.fields, "keySnapshots");
  if (!list || !list->ifArray()) return out;
  for (const auto& element : *list->ifArray()) {
    const auto* map = element.ifMap();
    if (!map) continue;
    KeySnapshot s;
    s.id = record::text(*map, "id");
    s.key = record::text(*map, "key");
    s.secondaryId = record::text(*map, "secondaryId");
    s.basePhrase = record::text(*map, "basePhrase");
    s.basePhraseOther = record::optionalText(*map, "basePhraseOther");
    s.description = record::text(*map, "description");
    s.isPlural = record::flag(*map, "isPlural");
    s.charLimit = fields::integer(*map, "charLimit");
    out.push_back(std::move(s));
  }
  return out;
}

std::map<std::string, LangOrderViewModel> orderTranslationsByLanguage(const OrderViewModel& order) {
  std::map<std::string, LangOrderViewModel> out;
  const auto* languages = fields::map(order.fields, "translationsByLanguage");
  if (!languages) return out;
  for (const auto& [language, entry] : *languages) {
    const auto* languageOrder = entry.ifMap();
    if (!languageOrder) continue;
    LangOrderViewModel lang;
    if (const auto* jobs = fields::map(*languageOrder, "jobInfos")) {
      for (const auto& [jobId, job] : *jobs) {
        const auto* m = job.ifMap();
        if (!m) continue;
        lang.jobInfos.emplace(jobId, TranslationJobInfoViewModel{
                                         record::text(*m, "keyId"), record::text(*m, "localeId"),
                                         fromRaw<PluralForm>(record::text(*m, "pluralForm")).value_or(PluralForm::other)});
      }
    }
    out.emplace(language, std::move(lang));
  }
  return out;
}

}  // namespace tavrine
