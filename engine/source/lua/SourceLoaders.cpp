#include "SourceLoaders.h"

#include "SourceReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace lua {

namespace {

// The pieces that load's reader function gives; stack slot 3 keeps the latest
// one alive while the interpreter reads it.
class FunctionReader : public SourceReader {
protected:
    char const* next(lua_State* lua, size_t* size) override {
        luaL_checkstack(lua, 2, "too many nested functions");
        lua_pushvalue(lua, 1);
        lua_call(lua, 0, 1);
        if (lua_isnil(lua, -1)) {
            lua_pop(lua, 1);
            return nullptr;
        }
        if (!lua_isstring(lua, -1))
            luaL_error(lua, "reader function must return a string");
        lua_replace(lua, 3);
        return lua_tolstring(lua, 3, size);
    }
};

// A file as the interpreter's own file loader reads it: a first line that
// starts with '#' (a shell's line) is skipped, a line feed standing in for it
// so that line numbers stay right. The chunk proper begins after it.
class FileReader : public SourceReader {
public:
    explicit FileReader(FILE* file) : m_file(file), m_lineFeed(false) {
        int c = std::getc(file);
        if (c == '#') {
            while ((c = std::getc(file)) != EOF && c != '\n') {
            }
            m_lineFeed = true;
            m_lead = 1;
        } else if (c != EOF) {
            std::ungetc(c, file);
        }
    }

protected:
    char const* next(lua_State*, size_t* size) override {
        size_t start = 0;
        if (m_lineFeed) {
            m_block[start++] = '\n';
            m_lineFeed = false;
        }
        *size = start + std::fread(m_block + start, 1, sizeof(m_block) - start, m_file);
        return *size ? m_block : nullptr;
    }

private:
    FILE* m_file;
    bool m_lineFeed;
    char m_block[LUAL_BUFFERSIZE];
};

// Leaves the chunk on the stack and returns 0, or leaves the message and
// returns the failure status.
int finish(lua_State* lua, int status, SourceReader const& reader, char const* name) {
    if (reader.refused()) {
        if (status == 0)
            lua_pop(lua, 1);
        lua_pushstring(lua, refusalMessage(name).c_str());
        return LUA_ERRSYNTAX;
    }
    return status;
}

// The loaders' own result: the chunk, or nil and the message.
int loaded(lua_State* lua, int status) {
    if (status == 0)
        return 1;
    lua_pushnil(lua);
    lua_insert(lua, -2);
    return 2;
}

// Null names standard input, as for the interpreter's loaders.
int loadFile(lua_State* lua, char const* path) {
    struct Closer {
        FILE* file;
        ~Closer() {
            if (file && file != stdin)
                std::fclose(file);
        }
    } opened{path ? std::fopen(path, "r") : stdin};
    char const* shown = path ? path : "stdin";
    if (!opened.file) {
        lua_pushfstring(lua, "cannot open %s: %s", shown, std::strerror(errno));
        return LUA_ERRFILE;
    }
    if (path)
        lua_pushfstring(lua, "@%s", path);
    else
        lua_pushliteral(lua, "=stdin");
    FileReader reader(opened.file);
    int status = finish(lua, lua_load(lua, SourceReader::read, &reader, lua_tostring(lua, -1)), reader, shown);
    lua_remove(lua, -2);
    if (std::ferror(opened.file)) {
        lua_pop(lua, 1);
        lua_pushfstring(lua, "cannot read %s: %s", shown, std::strerror(errno));
        return LUA_ERRFILE;
    }
    return status;
}

int loadStringFunction(lua_State* lua) {
    size_t size = 0;
    char const* text = luaL_checklstring(lua, 1, &size);
    char const* name = luaL_optstring(lua, 2, text);
    BufferReader reader(text, size);
    int status = lua_load(lua, SourceReader::read, &reader, name);
    return loaded(lua, finish(lua, status, reader, lua_isnoneornil(lua, 2) ? "=(loadstring)" : name));
}

int loadFunction(lua_State* lua) {
    char const* name = luaL_optstring(lua, 2, "=(load)");
    luaL_checktype(lua, 1, LUA_TFUNCTION);
    lua_settop(lua, 3);
    FunctionReader reader;
    return loaded(lua, finish(lua, lua_load(lua, SourceReader::read, &reader, name), reader, name));
}

int loadFileFunction(lua_State* lua) { return loaded(lua, loadFile(lua, luaL_optstring(lua, 1, nullptr))); }

int doFileFunction(lua_State* lua) {
    char const* path = luaL_optstring(lua, 1, nullptr);
    int base = lua_gettop(lua);
    if (loadFile(lua, path) != 0)
        lua_error(lua);
    lua_call(lua, 0, LUA_MULTRET);
    return lua_gettop(lua) - base;
}

// require's file searcher, on the source-only loadfile.
char const FILE_SEARCHER[] = R"lua(
local open, gsub, gmatch, concat, loadfile, error = io.open, string.gsub, string.gmatch, table.concat, loadfile, error
local package = package

package.loaders[2] = function(module)
    local file = gsub(module, "%.", "/")
    local tried = {}
    for template in gmatch(package.path, "[^;]+") do
        local path = gsub(template, "%?", file)
        local found = open(path, "rb")
        if found then
            found:close()
            local chunk, message = loadfile(path)
            if not chunk then
                error("error loading module '" .. module .. "' from file '" .. path .. "':\n\t" .. message, 2)
            end
            return chunk
        end
        tried[#tried + 1] = "\n\tno file '" .. path .. "'"
    end
    return concat(tried)
end
)lua";

} // namespace

void openSourceLoaders(lua_State* lua) {
    lua_register(lua, "loadstring", loadStringFunction);
    lua_register(lua, "load", loadFunction);
    lua_register(lua, "loadfile", loadFileFunction);
    lua_register(lua, "dofile", doFileFunction);
    luaL_loadbuffer(lua, FILE_SEARCHER, sizeof(FILE_SEARCHER) - 1, "=loaders");
    lua_call(lua, 0, 0);
}

} // namespace lua
