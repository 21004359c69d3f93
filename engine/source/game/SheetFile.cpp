#include <game/SheetFile.h>

#include <game/VexoFile.h>

namespace game {

namespace {

SheetFile::Chunk readChunk(io::DataInputStream& in) {
    SheetFile::Chunk chunk;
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
    return chunk;
}

} // namespace

SheetFile SheetFile::read(VexoFile& file) {
    SheetFile sheet;
    if (!file.readHeader()) {
        sheet.chunks.push_back(readChunk(file.in()));
        return sheet;
    }
    file.readChunks(VexoFile::TAG_SPRT, [&] {
        sheet.chunks.push_back(readChunk(file.in()));
        return true;
    });
    return sheet;
}

} // namespace game
