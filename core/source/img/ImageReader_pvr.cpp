/*
 * Reads a 52-byte PVR header and maps its pixel type to a surface format. It checks the sides, the
 * mip count and the face count, then reads every face's mip chain into `m_surfaces`, face by face.
 * Each surface is checked against the input left and then read whole. `readLevel` and
 * `readSurface` hand them out later in that same order.
 */
#include <img/ImageReader.h>

#include <io/IOException.h>
#include <io/InputStream.h>
#include <lang/Format.h>
#include <lang/throwError.h>

namespace img {

namespace {

const unsigned PVR_HEADER_SIZE = 52;
// Large enough for any texture; keeps every surface far below INT_MAX bytes.
const unsigned MAX_SIDE = 16384;

// The alpha flag matters only for PVRTC, where it picks the RGBA or RGB variant; any unlisted type
// gives UNKNOWN.
gr::SurfaceFormat pvrFormat(unsigned pixelType, bool alpha) {
    switch (pixelType) {
    case 0x10:
        return gr::SurfaceFormat::R4G4B4A4;
    case 0x11:
        return gr::SurfaceFormat::R5G5B5A1;
    case 0x12:
        return gr::SurfaceFormat::A8B8G8R8;
    case 0x13:
        return gr::SurfaceFormat::R5G6B5;
    case 0x15:
        return gr::SurfaceFormat::B8G8R8;
    case 0x16:
        return gr::SurfaceFormat::L8;
    case 0x17:
        return gr::SurfaceFormat::A8L8;
    case 0x18:
        return alpha ? gr::SurfaceFormat::RGBA_PVRTC_GL_2BPP : gr::SurfaceFormat::RGB_PVRTC_GL_2BPP;
    case 0x19:
        return alpha ? gr::SurfaceFormat::RGBA_PVRTC_GL_4BPP : gr::SurfaceFormat::RGB_PVRTC_GL_4BPP;
    case 0x1A:
        return gr::SurfaceFormat::A8R8G8B8;
    case 0x36:
        return gr::SurfaceFormat::ETC1_RGB_4BPP;
    default:
        return gr::SurfaceFormat::UNKNOWN;
    }
}

// Counts the levels from `side` down to 1: 256 gives 9 (256, 128, and so on down to 1).
int levelsOfFullChain(unsigned side) {
    int levels = 1;
    while (side > 1) {
        side >>= 1;
        ++levels;
    }
    return levels;
}

} // namespace

void ImageReader::readHeader_pvr() {
    unsigned char header[PVR_HEADER_SIZE];
    readFully(m_in, header, 4);
    const unsigned headerSize = getUInt32LE(header, 0);
    if (headerSize != PVR_HEADER_SIZE)
        lang::throwError(io::IOException(lang::Format("Unsupported header size {0,#} while reading PVR texture: {1}",
                                                      headerSize, m_in->toString())));
    readFully(m_in, header + 4, PVR_HEADER_SIZE - 4);

    // The height comes before the width in the header.
    const unsigned height = getUInt32LE(header, 4);
    const unsigned width = getUInt32LE(header, 8);
    const unsigned mipMapCount = getUInt32LE(header, 12);
    const unsigned flags = getUInt32LE(header, 16);
    const unsigned faces = getUInt32LE(header, 48);

    // Masking the top bit keeps the stored sides from turning negative as ints.
    m_width = int(width & 0x7FFFFFFF);
    m_height = int(height & 0x7FFFFFFF);
    // The stored count excludes the base level, so one is added.
    m_mipLevels = int((mipMapCount + 1) & 0x7FFFFFFF);
    m_paletteFormat = gr::SurfaceFormat::UNKNOWN;
    // The surface count is the levels per face times the number of faces.
    m_surfaceCount = int(((mipMapCount + 1) * faces) & 0x7FFFFFFF);

    const unsigned pixelType = flags & 0xFF;
    m_format = pvrFormat(pixelType, (flags & 0x8000) != 0);
    if (m_format == gr::SurfaceFormat::UNKNOWN)
        lang::throwError(io::IOException(lang::Format("Unsupported surface format {0} while reading PVR texture: {1}",
                                                      pixelType, m_in->toString())));
    m_bitsPerPixel = m_format.bitsPerPixel();

    checkSize(width, height, m_format, m_format.getMemoryUsage(m_width, m_height));
    if (width > MAX_SIDE || height > MAX_SIDE)
        lang::throwError(io::IOException(
            lang::Format("Invalid size {0,#}x{1,#} while reading PVR texture: {2}", width, height, m_in->toString())));
    // The chain may not be longer than halving the larger side allows. For 256x128 a full chain
    // has 9 levels, so `mipMapCount` may be at most 8.
    if (mipMapCount >= unsigned(levelsOfFullChain(width > height ? width : height)))
        lang::throwError(io::IOException(
            lang::Format("Invalid mip map count {0,#} while reading PVR texture: {1}", mipMapCount, m_in->toString())));
    if (faces < 1 || faces > 6)
        lang::throwError(io::IOException(
            lang::Format("Invalid surface count {0,#} while reading PVR texture: {1}", faces, m_in->toString())));

    m_surfaces.assign(size_t(m_surfaceCount), Surface());
    for (int f = 0; f < int(faces); ++f) {
        for (int l = 0; l < m_mipLevels; ++l) {
            // Surfaces are stored face by face, each face holding its whole mip chain in a row.
            Surface& s = m_surfaces[size_t(f * m_mipLevels + l)];
            // Each level halves the sides and stops at 1, so an 8x2 base gives 2x1 at level 2.
            s.width = m_width >> l > 1 ? m_width >> l : 1;
            s.height = m_height >> l > 1 ? m_height >> l : 1;
            const int bytes = int(m_format.getMemoryUsage(s.width, s.height));
            // Each surface's bytes are checked as available before its buffer is allocated.
            checkInput(bytes);
            s.data.resize(size_t(bytes));
            readFully(m_in, s.data.data(), bytes);
        }
    }
}

} // namespace img
