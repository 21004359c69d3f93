#pragma once

#include <lang/Exception.h>

#include <string>

// The formatted message of the lang::Exception that call throws, or
// "(nothing thrown)".
template <class Call>
std::string thrownMessage(Call call) {
    try {
        call();
    } catch (const lang::Exception& e) {
        return e.getMessage().format().c_str();
    }
    return "(nothing thrown)";
}
