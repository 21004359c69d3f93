#pragma once

#include <lang/String.h>

namespace pf {

// Where an address lies, from the internet inwards. A page reaches no
// address further in than its own, as browsers keep public pages off the
// private network.
enum AddressScope { ADDRESSSCOPE_PUBLIC, ADDRESSSCOPE_PRIVATE, ADDRESSSCOPE_LOCAL };

// The scope of a numeric IPv4 or IPv6 address ("127.0.0.1", "::1"); an
// IPv4-mapped IPv6 address lies where its IPv4 address does. Loopback,
// 0.0.0.0/8 and the unspecified address are local; private, shared,
// link-local, unique-local, multicast and reserved ranges are private; what
// does not read as an address is local. Any thread.
AddressScope addressScope(const lang::String& address);

} // namespace pf
