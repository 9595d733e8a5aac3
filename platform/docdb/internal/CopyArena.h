#pragma once
// Memory for the documents a scan copies out of the store, for a read that
// lets them go once it has handed them on. The copies go one after another
// into large blocks that the kernel may back with huge pages: copied each
// into an allocation of its own, a first read of a large collection spends
// most of its time faulting in the fresh small pages they land on. A block
// is given back once the last document in it is let go, so a document kept
// long keeps its whole block: not for reads whose documents are kept.

#include <memory>
#include <string_view>

namespace platform::docdb::internal {

class CopyArena {
 public:
  // A copy of `bytes` at `*copied`, valid while the returned owner lives.
  std::shared_ptr<const void> copy(std::string_view bytes, std::string_view* copied);
  // The same in an allocation of its own, for copies that may be kept long.
  static std::shared_ptr<const void> copyAlone(std::string_view bytes, std::string_view* copied);

 private:
  static constexpr size_t kBlockBytes = 8 << 20;
  std::shared_ptr<char> block_;
  size_t used_ = 0;
};

}  // namespace platform::docdb::internal
