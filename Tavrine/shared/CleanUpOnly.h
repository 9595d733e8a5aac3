#pragma once
// Marks a factory accessor that only the sign-out clean-up reads (the older
// provider of a pair whose newer one new code uses), so that a new caller is
// told by the compiler. The clean-up, and the tests of it, read them between
// TAVRINE_CLEAN_UP_READS_BEGIN and TAVRINE_CLEAN_UP_READS_END.

#define TAVRINE_CLEAN_UP_ONLY [[deprecated("read by the sign-out clean-up only: new code reads the newer provider")]]
#define TAVRINE_CLEAN_UP_READS_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wdeprecated-declarations\"")
#define TAVRINE_CLEAN_UP_READS_END _Pragma("GCC diagnostic pop")
