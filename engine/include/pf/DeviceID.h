#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace pf {

class DeviceIDImpl;

// The device's identifier as a text that does not reveal it: the SHA-1
// digest of the identifier, written with an alphabet of the system's own.
class DeviceID : public lang::Object {
public:
    DeviceID();
    ~DeviceID() override;

    // The digest of this device's identifier (pf::DeviceIDImpl), read afresh
    // at every call; throws what reading the identifier throws.
    lang::String getDeviceIDHash();

    // The digest text of an identifier of L bytes: the SHA-1 digest cut or
    // padded with zero bytes to L rounded up to a multiple of 3, written three
    // bytes to four characters of base64Codes without padding; empty for an
    // empty identifier.
    static lang::String hashIdentifier(const lang::String& identifier);

private:
    lang::Ptr<DeviceIDImpl> m_impl;
};

// The alphabet of the digest text: its first 64 characters stand for the six
// bits 0 to 63, the rest is never used. Digests are stored: it never changes.
extern const char base64Codes[66];

} // namespace pf
