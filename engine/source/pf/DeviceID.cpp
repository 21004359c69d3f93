#include <pf/DeviceID.h>

#include "DeviceIDImpl.h"
#include "openssl/Digest.h"

#include <vector>

namespace pf {

// Letters, digits, '-' and '_' in an order of the system's own: 62 letters
// and digits cannot make 64 codes. Fixed forever, as digests are stored.
const char base64Codes[66] = "CaiTL5F3yXqBrIzEmxOj2D1woQGusW9nYVMg78_AH6KSNUhbZPdJ0-fRkpc4evtl=";

DeviceID::DeviceID() : m_impl(new DeviceIDImpl) {}

DeviceID::~DeviceID() = default;

lang::String DeviceID::getDeviceIDHash() { return hashIdentifier(m_impl->uniqueIdentifier()); }

lang::String DeviceID::hashIdentifier(const lang::String& identifier) {
    const size_t length = static_cast<size_t>(identifier.length());
    if (length == 0)
        return lang::String();
    const size_t n = (length + 2) / 3 * 3;
    unsigned char digest[SHA1_SIZE];
    sha1(identifier.c_str(), length, digest);
    // The digest cut to n bytes, or followed by zero bytes up to n.
    std::vector<unsigned char> block(n, 0);
    for (size_t i = 0; i < n && i < SHA1_SIZE; ++i)
        block[i] = digest[i];
    std::vector<char> text;
    text.reserve(n / 3 * 4);
    for (size_t i = 0; i < n; i += 3) {
        const unsigned b0 = block[i], b1 = block[i + 1], b2 = block[i + 2];
        text.push_back(base64Codes[b0 >> 2]);
        text.push_back(base64Codes[((b0 & 3) << 4) | (b1 >> 4)]);
        text.push_back(base64Codes[((b1 & 15) << 2) | (b2 >> 6)]);
        text.push_back(base64Codes[b2 & 63]);
    }
    return lang::String().assign(text.data(), static_cast<unsigned>(text.size()));
}

} // namespace pf
