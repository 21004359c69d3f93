#pragma once

#include <gr/Image.h>
#include <gr/RenderState2D.h>
#include <gr/Shader.h>
#include <lang/Array.h>
#include <lang/Ptr.h>
#include <math/float2.h>
#include <math/float3.h>
#include <math/float4.h>

namespace gr {

class EGL_Context;

// Collects consecutive 2D items that can share one draw call and draws them
// through one dynamic primitive of the context. The context flushes it before
// any GL state a pending batch depends on changes. Main thread only.
class EGL_RenderBatcher {
public:
    enum Type {
        TYPE_LINE = 0,
        TYPE_FILLED_QUAD = 1,
        TYPE_TEXTURED_QUAD = 2,
    };

    explicit EGL_RenderBatcher(EGL_Context* context);

    // Queues one item, flushing first when it cannot join the batch (another
    // kind, line width, image, shader, clip rectangle or alpha factor).
    // Positions are device coordinates (2 for a line, corners c0..c3 of a quad
    // as top-left, top-right, bottom-left, bottom-right); texture coordinates
    // and colours (0 to 255 per channel) have as many entries, or are null.
    // shader must not be null.
    void render(Type type, Shader* shader, const math::float3* positions, const math::float2* texCoords,
                const math::float4* colors, Image* image, int lineWidth);
    // Draws the queued batch, if any, and empties it; does nothing while a flush is drawing.
    void flush();
    // Empties the batch without drawing and drops its image and shader.
    void reset();

    Image* getImage() const { return m_image; }
    // Vertices queued since the last flush.
    int vertices() const { return m_positions.size(); }

private:
    void add(Type type, Shader* shader, const math::float3* positions, const math::float2* texCoords,
             const math::float4* colors, Image* image, int lineWidth);

    RenderState2D m_state;
    Type m_type = TYPE_TEXTURED_QUAD;
    EGL_Context* m_context;
    lang::Ptr<Image> m_image;
    lang::Ptr<Shader> m_shader;
    int m_lineWidth = 1;
    lang::Array<math::float3> m_positions;
    lang::Array<math::float2> m_texCoords;
    lang::Array<math::float4> m_colors;
    bool m_ready = true;
};

} // namespace gr
