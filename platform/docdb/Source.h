#pragma once

namespace platform::docdb {

// Where a read goes. Default: the backend, falling back to the cache when it
// cannot be reached (the snapshot's metadata says which answered).
enum class Source { Default, Server, Cache };

}  // namespace platform::docdb
