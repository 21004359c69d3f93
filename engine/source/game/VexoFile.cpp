/*
 * Holds a whole file, or bytes handed in, in memory and parses its chunked layout. readHeader
 * checks the magic and body length, readChunkHeader reads a tag and a size, and skip moves on.
 * Each throws a malformed-file error when a length exceeds the bytes left.
 */
#include <game/VexoFile.h>

#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/throwError.h>

namespace game {

VexoFile::VexoFile(const lang::String& fileName) : m_in(&m_bytes) {
    m_bytes.name = fileName;
    io::FileInputStream file(fileName);
    const int size = file.available();
    m_bytes.reset(nullptr, size);
    io::DataInputStream(&file).readFully(m_bytes.data(), size);
}

VexoFile::VexoFile(const lang::String& name, const void* data, int size) : m_in(&m_bytes) {
    m_bytes.name = name;
    m_bytes.reset(data, size);
}

bool VexoFile::readHeader() {
    m_bytes.seek(0, io::InputStream::SEEKMODE_BEGIN);
    // Without the magic, the stream is rewound so that the caller can parse the headerless layout
    // from byte 0.
    if (m_in.readInt() != TAG_MAGIC) {
        m_bytes.seek(0, io::InputStream::SEEKMODE_BEGIN);
        return false;
    }
    // Read as unsigned so that a negative length counts as too large.
    const unsigned bodyLength = static_cast<unsigned>(m_in.readInt());
    if (bodyLength > static_cast<unsigned>(m_bytes.available()))
        throwMalformed();
    return true;
}

bool VexoFile::readChunkHeader(int* tag, int* size) {
    if (m_bytes.available() <= 0)
        return false;
    *tag = m_in.readInt();
    *size = m_in.readInt();
    if (*size < 0 || *size > m_bytes.available())
        throwMalformed();
    return true;
}

void VexoFile::skip(int size) {
    if (size < 0 || size > m_bytes.available())
        throwMalformed();
    m_bytes.skip(size);
}

void VexoFile::throwMalformed() const {
    lang::throwError(io::IOException(lang::Format("Malformed VEXO file: {0}", name())));
}

lang::String VexoFile::pathBeside(const lang::String& relative) const {
    return io::PathName(io::PathName(name()).parent().m_path, relative).m_path;
}

lang::String VexoFile::tagName(int tag) {
    // High byte first: 0x41424344 becomes "ABCD".
    const char text[4] = {static_cast<char>(tag >> 24), static_cast<char>(tag >> 16), static_cast<char>(tag >> 8),
                          static_cast<char>(tag)};
    return lang::String().assign(text, 4);
}

} // namespace game
