/*
 * Builds small image files in a temporary folder, one per format and layout (PNG, BMP, indexed
 * TGA, a PVR mip chain and NTX), each of one colour. It loads every file both as a texture and as
 * an image, checking the upload format, the memory counted over all levels, the recorded path as
 * name, and the drawn colour. The remaining tests cover failures: a run-length TGA whose packets
 * stop early must delete the texture it made, and a missing file or a header larger than the file
 * must throw before any texture exists.
 */
#include "support/GLContextTest.h"
#include "support/ImageFiles.h"
#include "support/TempDir.h"

#include <gr/Image.h>
#include <gr/Texture.h>
#include <io/IOException.h>

#include <functional>
#include <string>

using gr::SurfaceFormat;
using testsupport::GLContextTest;

namespace {

// Every file holds a picture of one colour.
constexpr std::uint32_t COLOUR = 0x336699FF;

// One file case: the file name, which also names the test, a generator for its bytes, and the
// upload format expected.
struct FileRow {
    const char* name;
    std::function<std::string()> bytes;
    SurfaceFormat::SurfaceFormatType format;
    int mipLevels;
    // Memory of all levels in the texture's format.
    int memory;
};

// Lets gtest print a row by its file name.
void PrintTo(const FileRow& row, std::ostream* os) { *os << row.name; }

const FileRow FILES[] = {
    {"rgb.png",
     [] {
         testsupport::PngImage p;
         p.width = p.height = 4;
         p.rows = testsupport::repeated("\x33\x66\x99", 16);
         return makePng(p);
     },
     SurfaceFormat::B8G8R8, 0, 48},
    {"rgba.png",
     [] {
         testsupport::PngImage p;
         p.width = p.height = 4;
         p.colorType = 6;
         p.rows = testsupport::repeated("\x33\x66\x99\xff", 16);
         return makePng(p);
     },
     SurfaceFormat::A8B8G8R8, 0, 64},
    {"rgb.bmp",
     [] {
         testsupport::BmpImage b;
         b.width = b.height = 4;
         b.rows = testsupport::repeated("\x99\x66\x33", 16);
         return makeBmp(b);
     },
     SurfaceFormat::B8G8R8, 0, 48},
    {"indexed.bmp",
     [] {
         testsupport::BmpImage b;
         b.width = b.height = 4;
         b.bits = 8;
         // A one-entry palette with every index 0 paints all 16 pixels that entry; the indexed
         // file still uploads as four bytes per texel.
         b.colorsUsed = 1;
         b.palette = std::string("\x99\x66\x33\x00", 4);
         b.rows = std::string(16, '\0');
         return makeBmp(b);
     },
     SurfaceFormat::A8B8G8R8, 0, 64},
    {"indexed.tga",
     [] {
         testsupport::TgaImage t;
         t.colorMapType = 1;
         t.imageType = 1;
         t.colorMapLength = 1;
         t.colorMapEntryBits = 24;
         t.colorMap = "\x99\x66\x33";
         t.width = t.height = 4;
         t.depth = 8;
         t.pixels = std::string(16, '\0');
         return makeTga(t);
     },
     SurfaceFormat::A8B8G8R8, 0, 64},
    {"map256.tga",
     [] {
         testsupport::TgaImage t;
         t.colorMapType = 1;
         t.imageType = 1;
         t.colorMapLength = 256;
         t.colorMapEntryBits = 24;
         t.colorMap = std::string(255 * 3, '\0') + "\x99\x66\x33";
         t.width = t.height = 4;
         t.depth = 8;
         // Every index is 255, so only the map's last entry, the one holding the colour, is used.
         t.pixels = std::string(16, '\xff');
         return makeTga(t);
     },
     SurfaceFormat::A8B8G8R8, 0, 64},
    {"chain.pvr",
     [] {
         testsupport::PvrImage p;
         p.width = p.height = 4;
         p.mipMapCount = 2;
         p.flags = 0x12;
         // Texel data for all three levels, 4 x 4, 2 x 2 and 1 x 1: 21 texels at 4 bytes gives the
         // 84 bytes of memory expected.
         p.data = testsupport::repeated("\x33\x66\x99\xff", 16 + 4 + 1);
         return makePvr(p);
     },
     SurfaceFormat::A8B8G8R8, 2, 84},
    {"argb.ntx",
     [] {
         testsupport::NtxImage n;
         n.width = n.height = 4;
         n.format = SurfaceFormat::A8R8G8B8;
         n.body = testsupport::repeated(testsupport::le32(0xFF336699), 16);
         return makeNtx(n, false);
     },
     SurfaceFormat::A8B8G8R8, 0, 64},
};

class ImageLoad : public GLContextTest, public ::testing::WithParamInterface<FileRow> {
protected:
    // The row's bytes are generated afresh on each call and written under its name, and the
    // returned path is the one the texture must carry as its name.
    std::string file() { return m_dir.write(GetParam().name, GetParam().bytes()); }

    testsupport::TempDir m_dir;
};

} // namespace

TEST_P(ImageLoad, TextureComesInTheUploadFormatWithEveryLevel) {
    const FileRow& row = GetParam();
    const std::string path = file();
    lang::Ptr<gr::Texture> t = m_context->createTexture(path.c_str());
    EXPECT_EQ(t->format(), row.format);
    EXPECT_EQ(t->width(), 4);
    EXPECT_STREQ(t->getName().c_str(), path.c_str());
    EXPECT_EQ(m_context->statistics.allocatedTextures, 1);
    // Memory counts every mip level in the upload format, not the file's.
    EXPECT_EQ(m_context->statistics.allocatedTextureMemory, row.memory);
}

TEST_P(ImageLoad, ImageDrawsTheFilesColour) {
    const FileRow& row = GetParam();
    const std::string path = file();
    lang::Ptr<gr::Image> image = m_context->createImage(path.c_str());
    EXPECT_EQ(image->format(), row.format);
    EXPECT_STREQ(image->getTexture()->getName().c_str(), path.c_str());
    EXPECT_EQ(m_context->statistics.allocatedImages, 1);
    EXPECT_EQ(m_context->statistics.allocatedTextures, 1);
    EXPECT_EQ(m_context->statistics.allocatedImageMemory, row.memory);
    m_context->clear(0xFF000000, true, false, false);
    // The 4 x 4 source is stretched over the whole surface, so the centre pixel must be exactly
    // the file's colour.
    image->draw(m_context, 0, 0, 0, 0, 4, 4, WIDTH, HEIGHT);
    m_context->present();
    EXPECT_EQ(m_gl->lastFrame().at(WIDTH / 2, HEIGHT / 2), COLOUR);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ImageLoad, ::testing::ValuesIn(FILES),
                         [](const ::testing::TestParamInfo<FileRow>& param) {
                             std::string n = param.param.name;
                             // gtest names allow no dots, so rgb.png becomes rgb_png.
                             n[n.find('.')] = '_';
                             return n;
                         });

TEST_F(GLContextTest, TextureOfAFileCutInItsRowsIsDeletedNotLeaked) {
    testsupport::TempDir dir;
    // Long enough for four rows of runs, but its packets run out in the third.
    testsupport::TgaImage t;
    // Type 10 is run-length true colour.
    t.imageType = 10;
    t.width = t.height = 4;
    t.pixels = testsupport::repeated("\x83\x99\x66\x33", 2) + "\x03\x99\x66\x33\x99\x66\x33\x99";
    const std::string path = dir.write("cut.tga", makeTga(t));
    // Both loading paths must free the texture they made once reading fails.
    for (bool image : {false, true}) {
        testsupport::GLRecorder& rec = record();
        try {
            if (image)
                m_context->createImage(path.c_str());
            else
                m_context->createTexture(path.c_str());
            ADD_FAILURE() << "no exception";
        } catch (const io::IOException&) {
        }
        // One texture made and one deleted means the failure was hit after the texture existed and
        // cleaned up after itself.
        EXPECT_EQ(rec.count("glGenTextures"), 1);
        EXPECT_EQ(rec.count("glDeleteTextures"), 1) << rec.dump();
        stopRecording();
    }
}

TEST_F(GLContextTest, MissingFileThrowsBeforeAnyTextureIsMade) {
    EXPECT_THROW(m_context->createImage("/nonexistent/sprites.png"), io::IOException);
    // Nothing is made when the file cannot be opened.
    EXPECT_EQ(m_context->statistics.allocatedTextures, 0);
}

// 18 bytes of header asking for 16384 x 8193 pixels of 32 bits.
TEST_F(GLContextTest, HeaderAskingMoreThanTheFileHoldsThrowsBeforeAnyTextureIsMade) {
    testsupport::TempDir dir;
    testsupport::TgaImage t;
    // 16384 * 8193 * 4 is 536,936,448 bytes of pixels promised by a file holding only its header.
    t.width = 16384;
    t.height = 8193;
    t.depth = 32;
    const std::string path = dir.write("header.tga", makeTga(t));
    EXPECT_THROW(m_context->createImage(path.c_str()), io::IOException);
    EXPECT_THROW(m_context->createTexture(path.c_str()), io::IOException);
    // Both the texture and the image counters stay at zero, so the size check comes before any
    // allocation.
    EXPECT_EQ(m_context->statistics.allocatedTextures, 0);
    EXPECT_EQ(m_context->statistics.allocatedImageMemory, 0);
}
