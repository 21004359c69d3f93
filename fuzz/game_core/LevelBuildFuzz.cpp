// Arbitrary bytes as a level of the game data, taken the game's own way: the
// level file read and checked ("loadLevelFile"), loaded ("loadLevel") and
// built by the sample game's scripts (data/scripts) under protection, as its
// loading screen does, through the native methods into a real physics world.
// Every input must end as a level built or refused, and leave the game fit to
// build the next level. Everything it writes goes to its scratch folder.
#include <gamecore/GameObject.h>
#include <gamecrypt/CipherKey.h>
#include <gamecrypt/EncryptedFile.h>
#include <gamecrypt/KeyFile.h>

#include "support/FolderHost.h"
#include "support/Scratch.h"
#include "support/Speed.h"

#include <framework/HeadlessScreen.h>
#include <game/Resources.h>
#include <gr/Context.h>
#include <gr/ogles/EGL_createContext.h>
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <io/FileOutputStream.h>
#include <lang/Ptr.h>
#include <lua/LuaState.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using gamecore::GameObject;
using gamecrypt::CipherKey;
using gamecrypt::EncryptedFile;
using gamecrypt::KeyFile;

namespace {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;

void present() {}

std::string folder(const std::filesystem::path& path) {
    std::filesystem::create_directories(path);
    return path.string();
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The game object on the sample game's scripts, with a data folder of the
// bundle key, the scripts and the levels it is given.
struct Game {
    std::string root;
    std::string data;
    CipherKey key;
    framework::HeadlessScreen screen;
    lang::Ptr<gr::Context> context;
    lang::Ptr<game::Resources> resources;
    lua::LuaState state;
    std::unique_ptr<testsupport::FolderHost> host;
    lang::Ptr<GameObject> game;

    Game() {
        root = fuzzsupport::scratchFolder();
        data = folder(root + "/data");
        const std::string user = folder(root + "/user");
        setenv("XDG_CONFIG_HOME", folder(root + "/config").c_str(), 1);
        io::AppDataInputStream::setRootPath(user.c_str());
        io::AppDataOutputStream::setRootPath(user.c_str());

        std::ofstream(data + "/bundle.key", std::ios::binary) << std::string(KeyFile::KEY_SIZE, '\x5a');
        KeyFile::read((data + "/bundle.key").c_str(), key);
        for (const char* script : {"blocks.lua", "particles.lua", "gamelogic.lua"})
            write("scripts/" + std::string(script), readFile(std::string(KIVO_SCRIPTS) + "/" + script));
        write("levels/good.lua", readFile(std::string(KIVO_LEVELS) + "/level1.lua"));

        screen.createView(WIDTH, HEIGHT, 32, false);
        context = gr::EGL_createContext(WIDTH, HEIGHT, 0, present);
        resources = new game::Resources(context);
        host = std::make_unique<testsupport::FolderHost>(data);
        game = GameObject::create(host.get(), resources, &state, context);
        game->setString("scriptPath", "scripts");
        game->loadLuaFile("scripts/particles.lua", "particleTable");
        game->compile(host->path("scripts/gamelogic.lua"));
        // The data folder holds no sheets or texts for a level to load.
        run("function loadLevelAssets() end "
            "play = { id = 'fuzz' } "
            "function fuzzBuild(id) "
            "  loadLevelFile('levels/' .. id, id) "
            "  if getLoadStatus().status ~= 1 then return false end "
            "  loadedObjects = nil "
            "  loadLevel(id) "
            "  return (pcall(buildLevel, loadedObjects)) "
            "end");
    }

    ~Game() { game = nullptr; }

    // The text encrypted with the bundle key, as a file of the data folder.
    void write(const std::string& name, const std::string& text) {
        lang::Array<unsigned char> plain;
        plain.resize(static_cast<int>(text.size()));
        std::copy(text.begin(), text.end(), plain.begin());
        std::filesystem::create_directories(std::filesystem::path(data + "/" + name).parent_path());
        io::FileOutputStream out((data + "/" + name).c_str());
        EncryptedFile::write(out, key, plain);
    }

    // Script text in the game table; what it throws passes.
    void run(const std::string& source) { state.compile(source.data(), static_cast<int>(source.size()), "fuzz", game); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::skipDiskFlushes();
    static Game g;
    g.write("levels/fuzz.lua", std::string(reinterpret_cast<const char*>(data), size));
    g.run("fuzzBuild('fuzz') goodBuilt = fuzzBuild('good')");
    if (!g.game->getBoolean("goodBuilt"))
        __builtin_trap();
    return 0;
}
