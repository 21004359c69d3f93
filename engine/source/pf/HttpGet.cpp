/*
 * Fetches a URL hop by hop: each hop opens a net::HttpFileInputStream with a check that classifies
 * every address it connects to against the scope allowed so far, and a redirect is made absolute
 * and followed. The scope passed in narrows to each connected address, so a later hop's check
 * answers false for any address further in. A test hook, kept under its own mutex, lets one
 * loopback address count as public.
 */
#include "HttpGet.h"

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <net/HttpFileInputStream.h>

#include <algorithm>
#include <mutex>

namespace pf {

namespace {

// Redirects followed before the next one throws.
const int MAX_REDIRECTS = 5;

// Guards publicTestAddress, written by setPublicTestAddress and read by scopeOf from any thread.
std::mutex& publicTestAddressLock() {
    static std::mutex lock;
    return lock;
}

lang::String& publicTestAddress() {
    static lang::String address;
    return address;
}

// An exact string match with the test address counts as public; an empty test address matches
// nothing.
AddressScope scopeOf(const lang::String& address) {
    {
        std::lock_guard<std::mutex> lock(publicTestAddressLock());
        if (publicTestAddress().length() > 0 && address == publicTestAddress())
            return ADDRESSSCOPE_PUBLIC;
    }
    return addressScope(address);
}

bool startsWithHttp(const std::string& url) {
    static const char HTTP[] = "http://";
    if (url.size() < sizeof HTTP - 1)
        return false;
    for (size_t i = 0; i < sizeof HTTP - 1; ++i)
        if ((url[i] >= 'A' && url[i] <= 'Z' ? url[i] + 32 : url[i]) != HTTP[i])
            return false;
    return true;
}

// A redirect's Location made absolute against the address it came from.
std::string joinedUrl(const std::string& base, const std::string& location) {
    const size_t schemeEnd = location.find("://");
    if (schemeEnd != std::string::npos && location.find_first_of("/?#") > schemeEnd)
        return location;
    // base is always absolute, being the url passed in or a joined address that passed
    // startsWithHttp.
    const size_t hostStart = base.find("://") + 3;
    const size_t pathStart = std::min(base.find_first_of("/?#", hostStart), base.size());
    if (location.compare(0, 2, "//") == 0)
        return base.substr(0, hostStart - 2) + location;
    if (!location.empty() && location[0] == '/')
        return base.substr(0, pathStart) + location;
    const size_t queryStart = std::min(base.find_first_of("?#", pathStart), base.size());
    if (!location.empty() && location[0] == '?')
        return base.substr(0, queryStart) + location;
    const size_t slash = base.rfind('/', queryStart - 1);
    const std::string folder =
        slash == std::string::npos || slash < pathStart ? base.substr(0, pathStart) + "/" : base.substr(0, slash + 1);
    return folder + location;
}

} // namespace

std::string httpGet(const lang::String& url, int limit, net::Cancellation* cancellation, lang::String* type,
                    AddressScope& scope, lang::String* landed) {
    std::string at = url.c_str();
    for (int hop = 0;; ++hop) {
        // Enum order PUBLIC < PRIVATE < LOCAL, so <= means no further in.
        const AddressScope allowed = scope;
        AddressScope connected = allowed;
        const auto check = [allowed, &connected](const lang::String& address) {
            connected = scopeOf(address);
            return connected <= allowed;
        };
        net::HttpFileInputStream in(lang::String(at.c_str()), limit, cancellation, check, true);
        // Taken from the last address checked, so each later hop is held to it.
        scope = connected;
        if (in.redirect().length() > 0) {
            // hop counts redirects already followed, so the sixth one throws.
            if (hop == MAX_REDIRECTS)
                lang::throwError(
                    lang::Exception(lang::Format("More than {0,d} redirects from {1}", MAX_REDIRECTS, url)));
            const std::string next = joinedUrl(at, in.redirect().c_str());
            if (!startsWithHttp(next))
                lang::throwError(lang::Exception(lang::Format("Redirect to {0} not followed", in.redirect())));
            at = next;
            continue;
        }
        if (type)
            *type = in.contentType();
        if (landed)
            *landed = lang::String(at.c_str());
        std::string body;
        char buffer[16384];
        // Reads until read answers 0 or less.
        for (int n; (n = in.read(buffer, sizeof buffer)) > 0;)
            body.append(buffer, static_cast<size_t>(n));
        return body;
    }
}

// Shares the lock with scopeOf, so a lookup sees the old or the new address whole.
void setPublicTestAddress(const lang::String& address) {
    std::lock_guard<std::mutex> lock(publicTestAddressLock());
    publicTestAddress() = address;
}

} // namespace pf
