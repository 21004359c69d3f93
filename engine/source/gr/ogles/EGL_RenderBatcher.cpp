#include <gr/EGL_RenderBatcher.h>

#include <gr/EGL_Context.h>
#include <gr/Image.h>
#include <gr/Primitive.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <gr/VertexFormat.h>

namespace gr {

namespace {

// The fields of the 2D state a batch is drawn under; the others are already in the positions.
bool sameBatchState(const RenderState2D& a, const RenderState2D& b) {
    return a.clipRect == b.clipRect && a.batchFlagA == b.batchFlagA && a.batchIntA == b.batchIntA &&
           a.batchIntB == b.batchIntB && a.batchFlagB == b.batchFlagB && a.batchIntC == b.batchIntC &&
           a.batchFloat == b.batchFloat && a.alphaFactor == b.alphaFactor;
}

} // namespace

EGL_RenderBatcher::EGL_RenderBatcher(EGL_Context* context) : m_context(context) {}

void EGL_RenderBatcher::render(Type type, Shader* shader, const math::float3* positions,
                               const math::float2* texCoords, const math::float4* colors, Image* image,
                               int lineWidth) {
    if (type == TYPE_TEXTURED_QUAD)
        m_context->statistics.renderedImages += 1;
    if (m_positions.size() > 0) {
        const bool joins = type == m_type && (type != TYPE_LINE || lineWidth == m_lineWidth) && image == m_image &&
                           shader == m_shader && sameBatchState(m_context->getRenderState2D(), m_state);
        if (!joins)
            flush();
    }
    add(type, shader, positions, texCoords, colors, image, lineWidth);
}

void EGL_RenderBatcher::add(Type type, Shader* shader, const math::float3* positions, const math::float2* texCoords,
                            const math::float4* colors, Image* image, int lineWidth) {
    if (m_positions.size() == 0) {
        m_type = type;
        m_shader = shader;
        m_image = image;
        m_state = m_context->getRenderState2D();
        m_lineWidth = lineWidth;
    }
    static const int LINE[] = {0, 1};
    static const int QUAD[] = {0, 1, 2, 2, 1, 3};
    const int* order = type == TYPE_LINE ? LINE : QUAD;
    const int n = type == TYPE_LINE ? 2 : 6;
    for (int i = 0; i < n; ++i) {
        m_positions.add(positions[order[i]]);
        if (texCoords)
            m_texCoords.add(texCoords[order[i]]);
        if (colors)
            m_colors.add(colors[order[i]]);
    }
}

void EGL_RenderBatcher::flush() {
    if (!m_ready || (!m_image && !m_shader))
        return;
    if (m_type == TYPE_TEXTURED_QUAD)
        m_context->statistics.renderedImageFlushes += 1;
    m_ready = false;

    const int n = m_positions.size();
    VertexFormat format;
    format.addPosition(VertexFormat::FLOAT3);
    if (m_texCoords.size() > 0)
        format.addTextureCoordinate(VertexFormat::FLOAT2);
    if (m_colors.size() > 0)
        format.addDiffuse(VertexFormat::BYTE4);
    Primitive* prim = m_context->getDynamicPrimitive(
        m_type == TYPE_LINE ? Primitive::PRIM_LINES : Primitive::PRIM_TRIANGLES, format, n, 0);
    {
        ContextObject::Lock lock(prim, ContextObject::LOCK_WRITE);
        prim->setVertexData(VertexFormat::POSITION, 0, m_positions.begin(), VertexFormat::FLOAT3, n);
        if (m_texCoords.size() > 0)
            prim->setVertexData(VertexFormat::TEXCOORD0, 0, m_texCoords.begin(), VertexFormat::FLOAT2, n);
        if (m_colors.size() > 0) {
            // A colour array overrides the current colour the shader fades, so
            // the alpha factor goes into the vertices.
            if (m_state.alphaFactor != 1)
                for (int i = 0; i < n; ++i)
                    m_colors[i].w *= m_state.alphaFactor;
            prim->setVertexData(VertexFormat::DIFFUSE, 0, m_colors.begin(), VertexFormat::FLOAT4, n);
        }
        prim->setVertexRangeBegin(0);
        prim->setVertexRangeEnd(n);
    }

    m_context->setClipRect(m_state.clipRect);
    m_context->setOrthographicProjection();
    if (m_type == TYPE_LINE)
        m_shader->setFloat("LINE_WIDTH", static_cast<float>(m_lineWidth));
    m_shader->setFloat("ALPHA_FACTOR", m_state.alphaFactor);
    if (m_image)
        m_shader->setTexture("BASEMAP", m_image->getTexture());
    prim->setShader(m_shader);

    const int passes = m_shader->begin();
    const math::float4x4 identity(1);
    m_shader->setMatrix(Shader::PARAM_WORLDTM, identity);
    m_shader->setMatrix(Shader::PARAM_VIEWTM, identity);
    for (int pass = 0; pass < passes; ++pass) {
        m_shader->beginPass(pass);
        prim->render();
        m_shader->endPass();
    }
    m_shader->end();
    // The shader keeps the texture without a reference and outlives the image.
    if (m_image)
        m_shader->setTexture("BASEMAP", nullptr);
    reset();
    m_ready = true;
}

void EGL_RenderBatcher::reset() {
    m_ready = false;
    m_positions.clear();
    m_texCoords.clear();
    m_colors.clear();
    m_image = nullptr;
    m_shader = nullptr;
    m_ready = true;
}

} // namespace gr
