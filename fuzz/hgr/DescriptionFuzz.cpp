// Particle description files from outside: read, then check.
#include <hgr/ParticleSystem.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <lang/Ptr.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lang::Ptr<io::ByteArrayInputStream> in = new io::ByteArrayInputStream(data, static_cast<int>(size));
    lang::Ptr<hgr::ParticleSystem::Description> desc = new hgr::ParticleSystem::Description;
    // Only io::IOException is caught, so any other exception from read or check escapes and ends
    // the run; check runs only if read returned.
    try {
        desc->read(in);
        desc->check("fuzz");
    } catch (const io::IOException&) {
    }
    return 0;
}
