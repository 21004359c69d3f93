#pragma once

#include <io/ByteArrayInputStream.h>
#include <io/DataInputStream.h>
#include <lang/String.h>

namespace game {

// One 2D data file of the engine held in memory and read big-endian: either
// the chunked container (the magic "VEXO", a 32-bit body length, then chunks
// of a 32-bit tag, a 32-bit size and the body) or an older layout without it.
// Sizes taken from the file never move the position backwards or past the
// end, and nothing is allocated by a size the file gives: such a file is
// io::IOException "Malformed VEXO file: {0}" with the name. Stream errors name
// the file too. Main thread only.
class VexoFile {
public:
    enum Tag {
        TAG_MAGIC = 0x5645584F, // "VEXO"
        TAG_SPRT = 0x53505254,
        TAG_FONT = 0x464F4E54,
        TAG_COMP = 0x434F4D50,
        TAG_TEXT = 0x54455854,
        TAG_LDAT = 0x4C444154,
        TAG_LIDS = 0x4C494453,
        TAG_TXGP = 0x54584750,
    };

    // Reads the whole file; "Failed to open {0}" and read errors pass through.
    explicit VexoFile(const lang::String& fileName);
    // A copy of size bytes, called name in messages.
    VexoFile(const lang::String& name, const void* data, int size);
    VexoFile(const VexoFile&) = delete;
    VexoFile& operator=(const VexoFile&) = delete;

    const lang::String& name() const { return m_bytes.name; }
    io::DataInputStream& in() { return m_in; }

    // From the start: true after the magic and a body length that fits in the
    // bytes after it (taken as unsigned, so a negative one does not); false,
    // back at the start, when the first four bytes are not the magic.
    bool readHeader();

    // The chunk header at the position; false when no byte is left.
    bool readChunkHeader(int* tag, int* size);

    // Skips size bytes that the file says follow.
    void skip(int size);

    // Walks the chunks after the header: every chunk of another tag is
    // skipped by its size; for one of this tag the 16-bit version is read,
    // and with version 1 read() reads the body and returns whether to go on.
    // The size of such a chunk is not used: the next header is read where its
    // body ended, and after any other version right after the version.
    template <class F>
    void readChunks(int tag, F read) {
        int t;
        int size;
        while (readChunkHeader(&t, &size)) {
            if (t != tag)
                skip(size);
            else if (m_in.readShort() == 1 && !read())
                return;
        }
    }

    [[noreturn]] void throwMalformed() const;

    // A name relative to the folder of this file, as a path: "tiles.png" of
    // "data/images/sheet.dat" is "data/images/tiles.png".
    lang::String pathBeside(const lang::String& relative) const;

    // The four characters of a tag, for messages and dumps.
    static lang::String tagName(int tag);

private:
    // Bytes named after the file, so that stream errors name it.
    class Bytes : public io::ByteArrayInputStream {
    public:
        lang::String toString() const override { return name; }
        lang::String name;
    };

    Bytes m_bytes;
    io::DataInputStream m_in;
};

} // namespace game
