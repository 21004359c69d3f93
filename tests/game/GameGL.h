#pragma once

#include "support/DrawRecordingContext.h"
#include "support/HeadlessGL.h"
#include "support/TempDir.h"

#include <datapack/VexoWriter.h>
#include <lang/Ptr.h>
#include <math/float2.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Colours as frames read back (0xRRGGBBAA), and the clear colour that gives GREY.
constexpr std::uint32_t RED = 0xFF0000FF;
constexpr std::uint32_t GREEN = 0x00FF00FF;
constexpr std::uint32_t BLUE = 0x0000FFFF;
constexpr std::uint32_t GREY = 0x404040FF;
constexpr unsigned CLEAR_GREY = 0xFF404040;

using testsupport::DrawRecordingContext;
using testsupport::ImageDraw;

// A headless GL context of 128 x 64 pixels, a DrawRecordingContext on it and
// a temporary folder for data files.
class GameGL {
public:
    static constexpr int WIDTH = 128;
    static constexpr int HEIGHT = 64;

    GameGL();
    ~GameGL();

    GameGL(const GameGL&) = delete;
    GameGL& operator=(const GameGL&) = delete;

    // Writes the manifest into the temporary folder and packs it there with
    // datapack; returns the folder.
    std::string pack(const std::string& manifest, const datapack::WriteOptions& options = {}) const;

    // Writes a PNG of width x height into the temporary folder whose column
    // x has the colour columns[x * columns.size() / width] (0xRRGGBBAA).
    std::string writeColumns(const std::string& name, int width, int height,
                             const std::vector<std::uint32_t>& columns) const;

    using Corners = std::vector<std::pair<float, float>>;

    // The top-left corners of the draws recorded so far, in order.
    Corners drawnCorners() const;

    std::unique_ptr<testsupport::HeadlessGL> m_gl;
    lang::Ptr<DrawRecordingContext> m_context;
    testsupport::TempDir m_dir;
};

class GameGLTest : public ::testing::Test, public GameGL {};
