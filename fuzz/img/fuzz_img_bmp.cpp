/*
 * Hands each fuzz input unchanged to the shared image reader as BMP.
 */
#include "FuzzImageReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzImageReader(data, size, io::FILEFORMAT_BMP);
}
