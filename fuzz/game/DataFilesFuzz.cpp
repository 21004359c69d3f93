// The engine's 2D data files from outside: the same bytes read as a sprite
// sheet, a bitmap font, a composite set and a text file in every language.
#include <game/CompoFile.h>
#include <game/FontFile.h>
#include <game/SheetFile.h>
#include <game/TextGroupSet.h>
#include <game/VexoFile.h>
#include <io/IOException.h>

#include <cstddef>
#include <cstdint>

namespace {

template <class F>
void readAs(const uint8_t* data, size_t size, F read) {
    game::VexoFile file("fuzz", data, static_cast<int>(size));
    try {
        read(file);
    } catch (const io::IOException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    readAs(data, size, game::SheetFile::read);
    readAs(data, size, game::FontFile::read);
    readAs(data, size, game::CompoFile::read);
    readAs(data, size, [](game::VexoFile& file) {
        const lang::Array<lang::String> codes = game::TextGroupSet::readLocaleCodes(file);
        for (int i = 0; i < codes.size(); ++i)
            game::TextGroupSet::readTextGroup(file, i);
    });
    return 0;
}
