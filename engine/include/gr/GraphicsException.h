#pragma once

#include <lang/Exception.h>

namespace gr {

// Errors of the render device.
class GraphicsException : public lang::Exception {
public:
    GraphicsException() {}
    explicit GraphicsException(const lang::Format& msg) : lang::Exception(msg) {}
};

} // namespace gr
