/*
 * Feeds chunks to the interpreter and refuses precompiled ones. The static read is the
 * interpreter's callback: it takes a piece from the subclass's next and checks only the first
 * piece. BufferReader slices a buffer into fixed pieces. StreamReader reads blocks until its byte
 * allowance is used up, then probes for one more byte to set the cut flag. It turns exceptions
 * from the stream into a stored failure and an ended chunk.
 */
#include "SourceReader.h"

#include <io/InputStream.h>
#include <lang/Format.h>
#include <lang/Throwable.h>

namespace lua {

char const* SourceReader::read(lua_State* lua, void* self, size_t* size) {
    SourceReader* reader = static_cast<SourceReader*>(self);
    // After a refusal next is never called again, and every later call ends the chunk.
    char const* piece = reader->m_refused ? nullptr : reader->next(lua, size);
    if (reader->m_first) {
        reader->m_first = false;
        // The check looks past bytes the reader added itself. For a file whose shell line was
        // replaced by a line feed, m_lead is 1, so piece[1] is tested. A piece holding only the
        // lead bytes is not checked.
        if (piece && *size > reader->m_lead && piece[reader->m_lead] == LUA_SIGNATURE[0]) {
            reader->m_refused = true;
            piece = nullptr;
        }
    }
    // A zero size with the null pointer is what ends the chunk for the interpreter.
    if (!piece)
        *size = 0;
    return piece;
}

lang::String refusalMessage(char const* name) {
    return lang::Format("Refused to load precompiled chunk {0}", lang::String(name)).format();
}

char const* BufferReader::next(lua_State*, size_t* size) {
    *size = m_size < PIECE ? m_size : PIECE;
    char const* piece = m_data;
    m_data += *size;
    m_size -= *size;
    return *size ? piece : nullptr;
}

int StreamReader::read(int count) {
    try {
        return m_in->read(m_block, count);
    } catch (lang::Throwable const&) {
        m_failure = std::current_exception();
    } catch (std::exception const&) {
        m_failure = std::current_exception();
    }
    // A failed read returns 0, which next treats as the end of the stream.
    return 0;
}

char const* StreamReader::next(lua_State*, size_t* size) {
    if (m_ended)
        return nullptr;
    if (m_left <= 0) {
        // The stream's size is not known beforehand: one byte more tells.
        m_cut = read(1) > 0;
        m_ended = true;
        return nullptr;
    }
    int got = read(m_left < BLOCK ? m_left : BLOCK);
    if (got <= 0) {
        m_ended = true;
        return nullptr;
    }
    m_left -= got;
    *size = static_cast<size_t>(got);
    return m_block;
}

} // namespace lua
