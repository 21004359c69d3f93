// Input scripts from outside: a bad line may only be refused, as a lang::Exception.
#include <framework/App.h>
#include <framework/InputScript.h>
#include <lang/Exception.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    framework::InputScript script;
    try {
        script.parse(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const lang::Exception&) {
    }
    return 0;
}

// Every program on the shell supplies the game's hooks; parsing never calls them.
namespace framework {
void configure(App::Configuration&, OSInterface&) {}
App* init(OSInterface*, gr::Context*) { return nullptr; }
} // namespace framework
