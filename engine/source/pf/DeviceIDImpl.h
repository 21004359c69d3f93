#pragma once

#include <lang/Object.h>
#include <lang/String.h>

namespace pf {

// Where this device's identifier comes from: never the machine's own id,
// which other programs could match, but an id of this application derived
// from it, in the shape of the tablet's identifier (40 lowercase hex digits).
class DeviceIDImpl : public lang::Object {
public:
    // MACHINE_ID_PATH, STORED_ID_NAME and applicationIdentifier are the
    // Linux back end's (linux/); the null one (null/) answers a fixed id.
    static const char* const MACHINE_ID_PATH;
    // The file in the user's folder (io::AppDataOutputStream's root) that
    // keeps the id of a machine without a usable machine id.
    static const char* const STORED_ID_NAME;

    // The identifier set for tests, else the one derived from
    // MACHINE_ID_PATH and STORED_ID_NAME. Throws io::IOException when the
    // stored id is needed and cannot be read, made or kept, or is corrupt.
    lang::String uniqueIdentifier() const;

    // HMAC-SHA256 of the machine id in machineIdPath (32 hex digits) under a
    // constant of the game's, its first 20 bytes in hex. Without a usable
    // machine id: the 40 hex digits kept in storedIdPath, made once from
    // random bytes when the file does not exist.
    static lang::String applicationIdentifier(const lang::String& machineIdPath, const lang::String& storedIdPath);

    // For tests: a non-empty identifier stands for the device's from now on;
    // an empty one puts the device's back.
    static void setIdentifier(const lang::String& identifier);
};

} // namespace pf
