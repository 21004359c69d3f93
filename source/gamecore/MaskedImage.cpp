/*
 * Batches sprite quads that cut a world-aligned mask image to each sprite's shape, and draws them
 * as one triangle list. The constructor loads a two-texture shader chosen by the context's
 * platform. add() maps each sprite's corners through the current 2D render state into clip space
 * and takes mask coordinates from the world position. It drops quads wholly off screen and appends
 * six vertices, first flushing the batch when the mask or sheet image changes. render() draws
 * through draw() when there is a shader, then always empties the arrays and forgets both images.
 */
#include "MaskedImage.h"

#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/Primitive.h>
#include <gr/RenderState2D.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <io/PathName.h>
#include <math/float4x4.h>

#include <algorithm>

namespace gamecore {

namespace {

// The shader template that combines mask and sprite on each back end; null
// where there is none.
const char* maskedShaderName(gr::Context::PlatformType platform) {
    // Several platform values share one template; any value not listed gets null, which leaves
    // m_shader empty so that render() discards batches without drawing them.
    switch (platform) {
    case 1:
    case 6:
        return "sprite-straightalpha";
    case 5:
    case 7:
        return "2d-sprite-alpha-masked";
    default:
        return nullptr;
    }
}

// Top-left, top-right, bottom-left twice, top-right, bottom-right: two
// triangles over the four corners.
const int QUAD_ORDER[6] = {0, 1, 2, 2, 1, 3};

} // namespace

MaskedImage::MaskedImage(gr::Context* context) : m_context(context) {
    // The template is looked up by joining the context's shader folder and the chosen name.
    if (const char* name = maskedShaderName(context->platform()))
        m_shader = context->createShader(lang::String(io::PathName(context->shaderPath(), name).m_path), 0);
}

MaskedImage::~MaskedImage() = default;

void MaskedImage::add(float x, float y, gr::Image* mask, const game::Sprite* sprite) {
    // The sheet is read without a check, so the sprite must belong to one.
    gr::Image* spriteImage = sprite->getSheet()->getImage();
    const gr::Texture* maskTexture = mask->getTexture();
    if (!maskTexture || !spriteImage || !spriteImage->getTexture())
        return;

    const gr::RenderState2D& s = m_context->getRenderState2D();
    const float* m = s.transform;
    const float w = static_cast<float>(sprite->getWidth());
    const float h = static_cast<float>(sprite->getHeight());
    const float ax = x - static_cast<float>(sprite->getPivotX());
    const float ay = y - static_cast<float>(sprite->getPivotY());
    // Pixels to clip space: with a width of 800 and scale 1, sx is 0.0025, so pixel 0 maps to -1
    // and pixel 800 to +1. The negative sy puts pixel row 0 at +1, the top.
    const float sx = 2 * s.scale.x / static_cast<float>(m_context->width());
    const float sy = -2 * s.scale.y / static_cast<float>(m_context->height());
    const float tw = static_cast<float>(maskTexture->width());
    const float th = static_cast<float>(maskTexture->height());
    // Corners in the order top-left, top-right, bottom-left, bottom-right, the same indices
    // QUAD_ORDER and the sprite's texture coordinates use.
    const float cornersX[4] = {0, w, 0, w};
    const float cornersY[4] = {0, 0, h, h};

    math::float4 position[4];
    math::float4 maskUV[4];
    for (int i = 0; i < 4; ++i) {
        // Each corner is turned and scaled by the 2x2 part of the transform about the render
        // state's pivot, and m[4], m[5] add the translation below.
        const float dx = cornersX[i] - s.pivot.x;
        const float dy = cornersY[i] - s.pivot.y;
        const float X = dx * m[0] + dy * m[2];
        const float Y = dx * m[1] + dy * m[3];
        // With an identity transform, pivot (0, 0), scale 1, width 800 and a 32-pixel sprite with
        // its pivot at 16 added at x = 100, ax is 84 and the top-left x is 0.0025 * 84 - 1 =
        // -0.79.
        position[i] =
            math::float4(sx * (m[4] + s.pivot.x + ax + X) - 1, sy * (m[5] + s.pivot.y + ay + Y) + 1, 0.001f, 1);
        // The mask is addressed in world pixels: x = 100, a rotated offset X = 32 and a 256-texel
        // mask give u = 0.5156.
        maskUV[i] = math::float4((x + X) / tw, (y + Y) / th, 0, 0);
    }
    float minU = position[0].x, maxU = minU, minV = position[0].y, maxV = minV;
    for (int i = 1; i < 4; ++i) {
        minU = std::min(minU, position[i].x);
        maxU = std::max(maxU, position[i].x);
        minV = std::min(minV, position[i].y);
        maxV = std::max(maxV, position[i].y);
    }
    // A quad is dropped only when its clip-space bounds lie wholly outside; a quad that merely
    // overlaps an edge is kept.
    if (maxU < -1 || maxV < -1 || minU >= 1 || minV >= 1)
        return;

    // One draw has one pair of textures.
    if (m_positions.size() > 0 && (mask != m_mask || spriteImage != m_spriteImage))
        render();
    // Recorded after any flush, so the pair always describes the vertices now in the arrays.
    m_mask = mask;
    m_spriteImage = spriteImage;

    const math::float2* spriteUV = sprite->getTextureCoordinates();
    // Six vertices per quad, with the mask and sheet coordinates pushed in step with the
    // positions.
    for (int corner : QUAD_ORDER) {
        m_positions.add(position[corner]);
        m_maskCoordinates.add(maskUV[corner]);
        m_spriteCoordinates.add(math::float4(spriteUV[corner].x, spriteUV[corner].y, 0, 0));
    }
}

void MaskedImage::render() {
    // An empty batch leaves the images as they are.
    if (m_positions.size() == 0)
        return;
    if (m_shader)
        draw();
    m_positions.clear();
    m_maskCoordinates.clear();
    m_spriteCoordinates.clear();
    // Nulled so the batch keeps no pointer to images that may go after this call.
    m_mask = nullptr;
    m_spriteImage = nullptr;
}

void MaskedImage::draw() {
    const int n = m_positions.size();
    gr::VertexFormat format;
    format.addPosition(gr::VertexFormat::FLOAT3);
    format.addTextureCoordinate(gr::VertexFormat::FLOAT2);
    format.addTextureCoordinate(gr::VertexFormat::FLOAT2);
    // Sized to exactly n vertices, with no index buffer.
    gr::Primitive* primitive = m_context->getDynamicPrimitive(gr::Primitive::PRIM_TRIANGLES, format, n, 0);
    {
        // The lock's scope closes before the shader runs, so the writes are finished before
        // rendering.
        gr::ContextObject::Lock lock(primitive, gr::ContextObject::LOCK_WRITE);
        primitive->setVertexPositions(0, m_positions.begin(), n);
        primitive->setVertexTextureCoordinates(0, 0, m_maskCoordinates.begin(), n);
        primitive->setVertexTextureCoordinates(1, 0, m_spriteCoordinates.begin(), n);
        primitive->setVertexRangeBegin(0);
        primitive->setVertexRangeEnd(n);
    }

    // The positions are in the logical screen's clip space: the orthographic
    // projection alone turns them to the surface's orientation. "PROJTM" is
    // set for back ends that take the projection from the shader; this one
    // ignores matrices set by name.
    m_context->setOrthographicProjection();
    // The fixed-function shader binds its textures when it begins, so they
    // are set first.
    m_shader->setTexture("BASEMAP", m_mask->getTexture());
    m_shader->setTexture("BASEMAP1", m_spriteImage->getTexture());
    m_shader->setFloat("ALPHA_FACTOR", m_context->getRenderState2D().alphaFactor);
    m_shader->setMatrix("PROJTM", m_context->projectionTransform());
    primitive->setShader(m_shader);
    // begin() gives the pass count, and each pass draws the whole list once.
    const int passes = m_shader->begin();
    const math::float4x4 identity(1);
    // Identity world and view matrices, because the positions are already in clip space.
    m_shader->setMatrix(gr::Shader::PARAM_WORLDTM, identity);
    m_shader->setMatrix(gr::Shader::PARAM_VIEWTM, identity);
    for (int pass = 0; pass < passes; ++pass) {
        m_shader->beginPass(pass);
        primitive->render();
        m_shader->endPass();
    }
    m_shader->end();
    // The shader holds textures without a reference; the images may go.
    m_shader->setTexture("BASEMAP", nullptr);
    m_shader->setTexture("BASEMAP1", nullptr);
}

} // namespace gamecore
