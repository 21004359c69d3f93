// Property texts from outside: parse, then ask a few keys for every type.
#include <io/IOException.h>
#include <io/PropertyParser.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lang::String text;
    text.assign(reinterpret_cast<const char*>(data), static_cast<unsigned>(size));
    try {
        // The constructor, hasKey and getString throw into the outer catch, which ends the loop
        // over keys; each typed getter has its own catch, so a failed conversion does not stop the
        // others.
        io::PropertyParser parser(text, "fuzz");
        // The empty key is included, so lookups with an empty name run too.
        for (const char* key : {"a", "key", "", "x", "value"}) {
            parser.hasKey(key);
            parser.getString(key);
            try {
                parser.getInt(key);
            } catch (const io::IOException&) {
            }
            try {
                parser.getFloat(key);
            } catch (const io::IOException&) {
            }
            try {
                parser.getBoolean(key);
            } catch (const io::IOException&) {
            }
        }
    } catch (const io::IOException&) {
    }
    return 0;
}
