#include "../DeviceIDImpl.h"

namespace pf {

namespace {

lang::String sg_identifier;

} // namespace

lang::String DeviceIDImpl::uniqueIdentifier() const {
    // One id for every machine: nothing of the machine is read.
    return sg_identifier.length() > 0 ? sg_identifier : lang::String("0000000000000000000000000000000000000000");
}

void DeviceIDImpl::setIdentifier(const lang::String& identifier) { sg_identifier = identifier; }

} // namespace pf
