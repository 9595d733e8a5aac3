/*
 * Converts tags between record and view model, and gives them their order, deleted copy, equality
 * and hash. Colours pass through hex text, so alpha does not survive storing. Order uses the name
 * alone, whereas equality and hash use all nine fields.
 */
#include "Tavrine/key/metadata/TagViewModel.h"

#include "Tavrine/shared/TextCompare.h"
#include "Tavrine/data/RecordHashing.h"
#include "Tavrine/data/SoftDeletion.h"
#include "Tavrine/shared/HexColor.h"

namespace tavrine {

TagViewModel TagViewModel::makeEmpty() {
  TagViewModel t;
  t.tagColor = RgbaColor{0, 0, 0, 0};
  // Both dates share one clock reading; two calls could give different times.
  t.creationDate = t.modifiedDate = Timestamp::now();
  return t;
}

TagViewModel TagViewModel::fromDbModel(const TagDbModel& r) {
  return TagViewModel{r.id,           r.projectId, r.name,       rgbaColorWithHex(r.hexColor), r.creationDate,
                      r.modifiedDate, r.createdBy, r.modifiedBy, r.isDeleted};
}

TagDbModel TagViewModel::toDbModel() const {
  // Values go in by position, with modifiedDate ahead of creationDate; the compiler would not
  // notice two Timestamps changing places.
  return TagDbModel{id,        projectId,  name,      hexString(tagColor), modifiedDate, creationDate,
                    createdBy, modifiedBy, isDeleted, std::nullopt};
}

TagViewModel TagViewModel::markedDeleted(const std::string& userId) const { return markedDeletedCopy(*this, userId); }

bool operator<(const TagViewModel& a, const TagViewModel& b) { return compareCaseInsensitive(a.name, b.name) < 0; }

}  // namespace tavrine

std::size_t std::hash<tavrine::TagViewModel>::operator()(const tavrine::TagViewModel& t) const {
  std::size_t h = 0;
  tavrine::hashCombine(h, t.id);
  tavrine::hashCombine(h, t.projectId);
  tavrine::hashCombine(h, t.name);
  tavrine::hashCombine(h, t.tagColor);
  tavrine::hashCombine(h, t.creationDate);
  tavrine::hashCombine(h, t.modifiedDate);
  tavrine::hashCombine(h, t.createdBy);
  tavrine::hashCombine(h, t.modifiedBy);
  tavrine::hashCombine(h, t.isDeleted);
  return h;
}

namespace tavrine {

// Defaulted outside the class, so the memberwise comparison is compiled in this file.
bool operator==(const TagViewModel&, const TagViewModel&) = default;

}  // namespace tavrine

// Pairs with the header's extern template; without it, users of the vector could fail to link.
template class std::vector<tavrine::TagViewModel>;
