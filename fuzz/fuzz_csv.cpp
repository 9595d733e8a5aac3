/*
 * Gives the fuzzer its entry point, passing each input on as csv.
 */
#include "fuzz/FuzzImport.h"

TAVRINE_FUZZ_IMPORTER(csv)
