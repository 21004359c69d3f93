#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

// A block of canonical-Huffman-coded 16-bit symbols as the engine's texture files
// carry them: the code table (level entries, then each level's symbols, listed in
// descending order to show that order within a level does not matter), the
// little-endian bit count and the bits, least significant bit of each byte first.
// Code lengths come from a plain Huffman tree over the symbol counts; the input must
// keep them within 32 bits and each level within 65535 symbols.
std::vector<unsigned char> encodeHuffman16(const std::vector<uint16_t>& symbols);

// count 16-bit symbols, geometrically skewed (about 500 distinct values, codes of 6
// to 19 bits for half a million) and spread over the value range; the same for
// the same seed.
std::vector<uint16_t> skewedSymbols(int count, unsigned seed);

} // namespace testsupport
