#pragma once

#include <lang/String.h>

namespace lang {

// Hash function object of a hash table key: a 32-bit signed value whose bit 31
// the table ignores. Defined only for the key types the system uses.
template <class K>
struct Hash;

template <>
struct Hash<String> {
    int operator()(const String& key) const { return key.hashCode(); }
};

template <>
struct Hash<unsigned int> {
    int operator()(unsigned int key) const { return static_cast<int>(key); }
};

template <>
struct Hash<unsigned short> {
    int operator()(unsigned short key) const { return key; }
};

} // namespace lang
