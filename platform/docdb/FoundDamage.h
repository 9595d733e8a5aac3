#pragma once
// Damage the reads of a store found, noted by the store (internal/DocumentStore)
// for the windows to offer its repair (StoreRepair.h).

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/docdb/StoreRepairTypes.h"

namespace platform::docdb {

// A damaged block of a store's table a read found (the read failed with
// DataLoss; the store itself opens), and the read's words: the first since
// the process started, for the windows to offer its repair. None while no
// read found one.
struct FoundDamage {
  StoreDamage damage;
  std::string message;
};
std::optional<FoundDamage> damageFoundByReads();
// Reads each block of the store's table files (the store open or not) and
// returns the first damaged one, noted as damageFoundByReads notes those
// reads find; none when all read whole, or once `stop` is set.
std::optional<FoundDamage> findDamagedTables(const std::filesystem::path& folder, const std::string& kind,
                                             const std::atomic<bool>* stop = nullptr);
// Forgets it (that of `folder`, or any when empty): after a repair, and for tests.
void forgetDamageFoundByReads(const std::filesystem::path& folder = {});

}  // namespace platform::docdb
