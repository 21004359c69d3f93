#pragma once

namespace lang {

// The program's name and version: the first word of its diagnostics and of
// its --version, and the name of its folders in the user's home.
class Application {
public:
    static const char* const NAME;
    static const char* const VERSION;
};

} // namespace lang
