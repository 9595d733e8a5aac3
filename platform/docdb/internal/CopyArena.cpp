#include "platform/docdb/internal/CopyArena.h"

#include <sys/mman.h>

#include <cstring>

namespace platform::docdb::internal {

namespace {
std::shared_ptr<char> mapBlock(size_t bytes) {
  void* at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) return nullptr;
  // A hint only: without huge pages the block is faulted in as any memory.
  ::madvise(at, bytes, MADV_HUGEPAGE);
  return std::shared_ptr<char>(static_cast<char*>(at), [bytes](char* p) { ::munmap(p, bytes); });
}
}  // namespace

std::shared_ptr<const void> CopyArena::copyAlone(std::string_view bytes, std::string_view* copied) {
  auto own = std::make_shared_for_overwrite<char[]>(bytes.size());
  std::memcpy(own.get(), bytes.data(), bytes.size());
  *copied = std::string_view(own.get(), bytes.size());
  return own;
}

std::shared_ptr<const void> CopyArena::copy(std::string_view bytes, std::string_view* copied) {
  // A large document: an allocation of its own.
  if (bytes.size() > kBlockBytes / 4) return copyAlone(bytes, copied);
  if (!block_ || used_ + bytes.size() > kBlockBytes) {
    block_ = mapBlock(kBlockBytes);
    used_ = 0;
    if (!block_) throw std::bad_alloc();
  }
  char* at = block_.get() + used_;
  std::memcpy(at, bytes.data(), bytes.size());
  // Each copy starts on a 16-byte boundary, as an allocation of its own would.
  used_ += (bytes.size() + 15) & ~size_t(15);
  *copied = std::string_view(at, bytes.size());
  return block_;
}

}  // namespace platform::docdb::internal
