/*
 * Reads sprite sheet records: each chunk names an image, then gives a 16-bit count of sprites,
 * each a name and six 16-bit fields. A file without the header holds one such chunk from its
 * start; otherwise each chunk that readChunks passes for TAG_SPRT adds one.
 */
#include <game/SheetFile.h>

#include <game/VexoFile.h>

namespace game {

namespace {

void readChunk(io::DataInputStream& in, SheetFile::Chunk& chunk) {
    chunk.image = in.readUTF();
    const int count = in.readShort();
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
