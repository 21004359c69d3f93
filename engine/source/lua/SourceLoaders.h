#pragma once

struct lua_State;

namespace lua {

// Gives scripts loaders that take source text only: loadstring, load,
// loadfile, dofile and the file searcher of require read through
// SourceReader, so a precompiled chunk is refused whichever road it takes.
// The library's own loaders must be open already.
void openSourceLoaders(lua_State* lua);

} // namespace lua
