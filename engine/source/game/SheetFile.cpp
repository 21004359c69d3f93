#include <game/SheetFile.h>

#include <game/VexoFile.h>

#include <algorithm>

namespace game {

namespace {

void readChunk(io::DataInputStream& in, SheetFile::Chunk& chunk) {
    chunk.image = in.readUTF();
    const int count = in.readShort();
    // A record takes at least 14 bytes, so the data bounds the room taken.
    chunk.sprites.reserve(static_cast<size_t>(std::clamp(count, 0, in.available() / 14)));
    for (int i = 0; i < count; ++i) {
        SheetFile::Record r;
        r.name = in.readUTF();
        r.x = in.readShort();
        r.y = in.readShort();
        r.width = in.readShort();
        r.height = in.readShort();
        r.pivotX = in.readShort();
        r.pivotY = in.readShort();
        chunk.sprites.push_back(r);
    }
}

} // namespace

SheetFile SheetFile::read(VexoFile& file) {
    SheetFile sheet;
    if (!file.readHeader()) {
        readChunk(file.in(), sheet.chunks.emplace_back());
        return sheet;
    }
    file.readChunks(VexoFile::TAG_SPRT, [&] {
        readChunk(file.in(), sheet.chunks.emplace_back());
        return true;
    });
    return sheet;
}

} // namespace game
