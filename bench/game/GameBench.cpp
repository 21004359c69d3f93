// Text and sheet files: a bitmap font measuring and laying out a 64-character
// line beside a hand-written UTF-8 walk over an std::unordered_map of widths,
// and a 1 MB sheet file read by the engine beside fread of its bytes.
#include "support/HeadlessGL.h"
#include "support/TempDir.h"

#include <datapack/Packer.h>
#include <datapack/VexoWriter.h>
#include <game/BitmapFont.h>
#include <game/FontFile.h>
#include <game/SheetFile.h>
#include <game/SpriteSheet.h>
#include <game/VexoFile.h>
#include <gr/ogles/EGL_Context.h>
#include <gr/ogles/EGL_createContext.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// 64 characters, 8 of them two UTF-8 bytes long.
const char LINE[] = "Kivo: the quick brown fox jumps over the lazy dog, "
                    "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA5 \xC3\x84\xC3\x96\xC3\x9C\xC3\x85 123";

struct FontScene {
    testsupport::HeadlessGL gl{256, 64};
    lang::Ptr<gr::EGL_Context> context{
        static_cast<gr::EGL_Context*>(gr::EGL_createContext(256, 64, 0, testsupport::HeadlessGL::present))};
    testsupport::TempDir dir;
    std::string fileName = pack();
    lang::Ptr<game::BitmapFont> font{new game::BitmapFont(context, fileName.c_str())};

    std::string pack() {
        std::ofstream(dir.file("font.txt")) << "font f.dat f.png 11 1 builtin\n";
        datapack::pack(dir.file("font.txt"), dir.path(), {});
        return dir.file("f.dat");
    }
};

void BM_BitmapFontStringWidth(benchmark::State& state) {
    FontScene scene;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.font->getStringWidth(LINE, 0, 64));
    state.SetItemsProcessed(state.iterations() * 64);
}

// The CPU side of drawing: the batch is emptied, not drawn, after each line.
void BM_BitmapFontDrawString(benchmark::State& state) {
    FontScene scene;
    for (auto _ : state) {
        scene.font->drawString(scene.context, LINE, 0, 0, game::Anchor());
        scene.context->getBatcher().reset();
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

// The baseline: the font's widths in an unordered_map, summed over a UTF-8 walk.
void BM_Utf8WalkOverUnorderedMap(benchmark::State& state) {
    FontScene scene;
    game::VexoFile file(scene.fileName.c_str());
    const game::FontFile font = game::FontFile::read(file);
    std::unordered_map<unsigned, int> widths;
    for (const game::FontFile::Glyph& g : font.glyphs)
        widths[static_cast<unsigned>(g.code)] = g.width;
    for (auto _ : state) {
        int width = 0;
        int count = 0;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(LINE); *p;) {
            unsigned code = *p++;
            if (code >= 0xC0) {
                code &= 0x1F;
                while ((*p & 0xC0) == 0x80)
                    code = code << 6 | (*p++ & 0x3F);
            }
            const auto it = widths.find(code);
            width += it == widths.end() ? 0 : it->second;
            ++count;
        }
        benchmark::DoNotOptimize(width + font.tracking * (count - 1));
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

BENCHMARK(BM_BitmapFontStringWidth);
BENCHMARK(BM_BitmapFontDrawString);
BENCHMARK(BM_Utf8WalkOverUnorderedMap);

// A sheet file of about 1 MB: 42000 sprites in two chunks.
struct SheetScene {
    testsupport::TempDir dir;
    std::string fileName = write();

    std::string write() {
        game::SheetFile sheet;
        for (int c = 0; c < 2; ++c) {
            sheet.chunks.push_back({"sheet.png", {}});
            for (int i = 0; i < 21000; ++i) {
                char name[16];
                std::snprintf(name, sizeof name, "sprite%05d", c * 21000 + i);
                sheet.chunks.back().sprites.push_back({name, i % 64, i / 64 % 64, 16, 16, 8, 8});
            }
        }
        std::ofstream(dir.file("sheet.dat"), std::ios::binary) << datapack::writeSheet(sheet, {});
        return dir.file("sheet.dat");
    }
};

void BM_SheetFileRead(benchmark::State& state) {
    SheetScene scene;
    int64_t bytes = 0;
    for (auto _ : state) {
        game::VexoFile file(scene.fileName.c_str());
        bytes = file.in().available();
        benchmark::DoNotOptimize(game::SheetFile::read(file).chunks.size());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

// The baseline: the same bytes with fread into a buffer of their size, new
// for each read as the reader's is.
void BM_FreadFile(benchmark::State& state) {
    SheetScene scene;
    int64_t bytes = 0;
    for (auto _ : state) {
        FILE* f = std::fopen(scene.fileName.c_str(), "rb");
        std::fseek(f, 0, SEEK_END);
        bytes = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        std::vector<char> buffer(static_cast<size_t>(bytes));
        benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), f));
        std::fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

BENCHMARK(BM_SheetFileRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreadFile)->Unit(benchmark::kMicrosecond);

} // namespace
