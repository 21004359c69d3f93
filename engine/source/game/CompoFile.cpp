/*
 * Reads a composite-sprite file: after a valid header, each COMP chunk lists composites, and each
 * composite is a name plus parts given as a sprite name with x and y offsets.
 */
#include <game/CompoFile.h>

#include <game/VexoFile.h>

namespace game {

CompoFile CompoFile::read(VexoFile& file) {
    // A bad header throws through throwMalformed.
    if (!file.readHeader())
        file.throwMalformed();
    CompoFile compos;
    io::DataInputStream& in = file.in();
    file.readChunks(VexoFile::TAG_COMP, [&] {
        const int count = in.readShort();
        for (int i = 0; i < count; ++i) {
            Composite c;
            c.name = in.readUTF();
            const int parts = in.readShort();
            for (int j = 0; j < parts; ++j) {
                Part p;
                p.sprite = in.readUTF();
                p.x = in.readShort();
                p.y = in.readShort();
                c.parts.push_back(p);
            }
            compos.composites.push_back(c);
        }
        // Returning true lets readChunks go on, so composites from every COMP chunk accumulate.
        return true;
    });
    return compos;
}

} // namespace game
