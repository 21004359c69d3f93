#include <game/FontFile.h>

#include <game/VexoFile.h>

namespace game {

namespace {

void readBody(io::DataInputStream& in, FontFile& font) {
    font.found = true;
    font.image = in.readUTF();
    font.leading = in.readShort();
    font.tracking = in.readShort();
    const int count = in.readShort();
    for (int i = 0; i < count; ++i) {
        FontFile::Glyph g;
        g.code = in.readShort() & 0xFFFF;
        g.x = in.readShort();
        g.y = in.readShort();
        g.width = in.readShort();
        g.height = in.readShort();
        g.baseline = in.readShort();
        font.glyphs.push_back(g);
    }
}

} // namespace

FontFile FontFile::read(VexoFile& file) {
    FontFile font;
    if (!file.readHeader()) {
        readBody(file.in(), font);
        return font;
    }
    // A second font chunk would replace the sheet that owns the glyphs read
    // before while the glyph table still named them: only the first is read.
    file.readChunks(VexoFile::TAG_FONT, [&] {
        readBody(file.in(), font);
        return false;
    });
    return font;
}

} // namespace game
