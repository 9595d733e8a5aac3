#pragma once
// One input of a fuzz target: the bytes become one file of the format, read
// by that format's importer. Its last byte picks the file's placeholder and
// plural options, so the fuzzer reaches every way a file can be read.

#include <cstddef>
#include <cstdint>

#include "Tavrine/import/model/SupportedImportFile.h"

namespace tavrine::fuzz {

int importOnce(SupportedImportFile format, const std::uint8_t* data, std::size_t size);

}  // namespace tavrine::fuzz

// A fuzz target of one format: TAVRINE_FUZZ_IMPORTER(xliff).
#define TAVRINE_FUZZ_IMPORTER(format)                                                \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
    return tavrine::fuzz::importOnce(tavrine::SupportedImportFile::format, data, size); \
  }
