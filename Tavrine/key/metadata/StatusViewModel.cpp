/*
 * Converts statuses between their stored and in-memory forms, and gives them their order, deleted
 * copy and hash. The colour is hex text in the record and an RgbaColor here, so a round trip loses
 * its alpha. The selection is not in the record and comes back false.
 */
#include "Tavrine/key/metadata/StatusViewModel.h"

#include "Tavrine/shared/TextCompare.h"
#include "Tavrine/data/RecordHashing.h"
#include "Tavrine/data/SoftDeletion.h"
#include "Tavrine/shared/HexColor.h"

namespace tavrine {

StatusViewModel StatusViewModel::emptyStatus() {
  // One clock reading serves both dates, so they are exactly equal.
  const auto now = Timestamp::now();
  // Transparent: the asset colour "color_transparent".
  return StatusViewModel{"", "", "", RgbaColor{0, 0, 0, 0}, false, now, now, "", "", false};
}

StatusViewModel StatusViewModel::fromDbModel(const StatusDbModel& r) {
  return StatusViewModel{r.id,           r.projectId,   r.name,      rgbaColorWithHex(r.hexColor), false,
                         r.creationDate, r.modifiedDate, r.createdBy, r.modifiedBy,                   r.isDeleted};
}

StatusDbModel StatusViewModel::toDbModel() const {
  // The record takes modifiedDate before creationDate, the reverse of the view model. Both are
  // Timestamps, so a swap would still compile.
  return StatusDbModel{id, projectId, name, hexString(statusColor), modifiedDate, creationDate,
                       createdBy, modifiedBy, isDeleted};
}

StatusViewModel StatusViewModel::markedDeleted(const std::string& userId) const { return markedDeletedCopy(*this, userId); }

bool operator<(const StatusViewModel& a, const StatusViewModel& b) { return compareCaseInsensitive(a.name, b.name) < 0; }

}  // namespace tavrine

std::size_t std::hash<tavrine::StatusViewModel>::operator()(const tavrine::StatusViewModel& s) const {
  // Covers the ten fields that the defaulted equality compares.
  std::size_t h = 0;
  tavrine::hashCombine(h, s.id);
  tavrine::hashCombine(h, s.projectId);
  tavrine::hashCombine(h, s.name);
  tavrine::hashCombine(h, s.statusColor);
  tavrine::hashCombine(h, s.isSelected);
  tavrine::hashCombine(h, s.creationDate);
  tavrine::hashCombine(h, s.modifiedDate);
  tavrine::hashCombine(h, s.createdBy);
  tavrine::hashCombine(h, s.modifiedBy);
  tavrine::hashCombine(h, s.isDeleted);
  return h;
}
