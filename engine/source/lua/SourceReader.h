#pragma once

#include <lang/String.h>

#include <lua.hpp>

#include <exception>

namespace io {
class InputStream;
}

namespace lua {

// Hands the interpreter a chunk piece by piece, and refuses precompiled
// chunks, which the interpreter would run unchecked. The interpreter tells
// bytecode from source text by the first byte of the first piece (an empty
// piece ends the chunk), so that byte is the one checked: a refused chunk ends
// before anything of it is loaded, and refused() says so.
class SourceReader {
public:
    virtual ~SourceReader() {}

    // The lua_Reader; self is the SourceReader.
    static char const* read(lua_State* lua, void* self, size_t* size);

    bool refused() const { return m_refused; }

    // What the source threw while the interpreter read, which its protected
    // parser must not see; the chunk ended there.
    std::exception_ptr failure() const { return m_failure; }

    // The source held more than the reader was allowed to hand over.
    bool cut() const { return m_cut; }

    // The whole text when the reader has it at hand, without reading it;
    // false when it must be read piece by piece.
    virtual bool whole(char const*& data, size_t& size) const {
        (void)data;
        (void)size;
        return false;
    }

protected:
    // The next piece, null at the end.
    virtual char const* next(lua_State* lua, size_t* size) = 0;

    // Bytes at the start of the first piece that the reader put there itself.
    size_t m_lead = 0;
    std::exception_ptr m_failure;
    bool m_cut = false;

private:
    bool m_first = true;
    bool m_refused = false;
};

// The message for a refused chunk.
lang::String refusalMessage(char const* name);

// A buffer, in pieces of a few kilobytes: each asks for the next, and so
// gives a reader with a clock a look at it.
class BufferReader : public SourceReader {
public:
    BufferReader(char const* data, size_t size) : m_data(data), m_size(size) {}

    bool whole(char const*& data, size_t& size) const override {
        data = m_data;
        size = m_size;
        return true;
    }

protected:
    char const* next(lua_State* lua, size_t* size) override;

private:
    static size_t const PIECE = 4096;

    char const* m_data;
    size_t m_size;
};

// A stream up to its end (a read that gives nothing), in blocks, or up to
// count bytes when it holds more, which cut() then tells.
class StreamReader : public SourceReader {
public:
    StreamReader(io::InputStream* in, int count) : m_in(in), m_left(count) {}

protected:
    char const* next(lua_State* lua, size_t* size) override;

private:
    static int const BLOCK = 2048;

    io::InputStream* m_in;
    int m_left;
    bool m_ended = false;
    char m_block[BLOCK];

    // One read, its failure kept for the interpreter's caller; 0 after a failure.
    int read(int count);
};

} // namespace lua
