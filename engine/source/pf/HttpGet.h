#pragma once

#include "AddressScope.h"

#include <lang/String.h>

#include <string>

namespace net {
class Cancellation;
}

namespace pf {

// The body at url, at most limit bytes, and its Content-Type when asked for,
// following up to 5 redirects to http addresses. Connects only to addresses
// no further in than scope, which becomes the scope of the address the body
// came from; landed, when given, becomes that address. Throws what
// net::HttpFileInputStream throws, and lang::Exception for a redirect not
// followed. Any thread.
std::string httpGet(const lang::String& url, int limit, net::Cancellation* cancellation, lang::String* type,
                    AddressScope& scope, lang::String* landed = nullptr);

// An address httpGet takes as a public one, for tests that have only the
// loopback range; empty for none. Any thread.
void setPublicTestAddress(const lang::String& address);

} // namespace pf
