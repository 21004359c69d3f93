#pragma once

#include <lang/Exception.h>

#include <gtest/gtest.h>

#include <string>

// Runs f and returns the formatted message of the E it throws; fails the test
// when it throws nothing (any other exception escapes and fails it too).
template <class E = lang::Exception, class F>
std::string thrownMessage(F f) {
    try {
        f();
    } catch (const E& e) {
        return e.getMessage().format().c_str();
    }
    ADD_FAILURE() << "nothing thrown";
    return std::string();
}
