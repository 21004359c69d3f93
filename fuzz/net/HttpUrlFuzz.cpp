// URLs as a level server's reply gives them: the checks, then the split into
// host, port and path that the request is built from.
#include <lang/Exception.h>
#include <lang/String.h>
#include <net/HttpFileInputStream.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Nothing in the request line or the host field may end or split it.
bool fitsTheRequest(const lang::String& text) {
    for (int i = 0; i < text.length(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c <= ' ' || c == 0x7f)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const lang::String url(text.c_str());
    lang::String host;
    try {
        net::HttpFileInputStream::checkUrl(url);
        // A host in brackets (an IPv6 address) is refused by name.
        host = net::HttpFileInputStream::parseHost(url);
    } catch (const lang::Exception&) {
        return 0;
    }
    if (!fitsTheRequest(host) || host.indexOf("/", 0) >= 0 || host.indexOf(":", 0) >= 0)
        __builtin_trap();
    try {
        if (net::HttpFileInputStream::parsePort(url) == 0)
            __builtin_trap();
        const lang::String path = net::HttpFileInputStream::parsePath(url);
        if (!fitsTheRequest(path) || path.length() == 0 || path[0] != '/')
            __builtin_trap();
    } catch (const lang::Exception&) {
    }
    return 0;
}
