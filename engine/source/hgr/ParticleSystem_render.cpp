/*
 * Builds one textured quad for each particle of each emission into a primitive that is created on
 * first use, then draws it with the description's shader. renderN3D writes view-space corners as
 * 16-bit integers with an index buffer (four vertices and six indices per particle), and sets the
 * world and view matrices to identity. renderProjected, used by renderGLES2 and renderDX, projects
 * each particle on the CPU and writes six unindexed vertices with colour, either in normalised
 * device coordinates or in pixels. Both skip particles nearer than the camera's front plane, fill
 * the buffer under a write lock, set the range ends, and only then draw.
 */
#include <hgr/ParticleSystem.h>

#include <gr/Context.h>
#include <gr/Rect.h>
#include <hgr/Camera.h>
#include <lang/Float.h>
#include <math/float4.h>
#include <math/float4x4.h>

#include <cmath>
#include <cstring>
#include <utility>

namespace hgr {

namespace {

using math::float2;
using math::float3;
using math::float3x3;
using math::float3x4;
using math::float4;
using Particle = ParticleSystem::Particle;
using Description = ParticleSystem::Description;

float dot(const float3& a, const float3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float3 column(const float3x4& m, int c) { return float3(m(0, c), m(1, c), m(2, c)); }
float3 column(const float3x3& m, int c) { return float3(m(0, c), m(1, c), m(2, c)); }

// The angle between the camera's up axis and the world's up direction seen
// along the camera's forward axis.
float rollAngle(const Description& desc, const Camera& camera) {
    if (desc.particleView != ParticleSystem::VIEWTYPE_WORLDUP)
        return 0;
    const float3 x = column(camera.m_worldTransform, 0);
    const float3 y = column(camera.m_worldTransform, 1);
    const float3 z = column(camera.m_worldTransform, 2);
    // World up (0,1,0) minus its component along the forward axis z, which leaves world up
    // projected onto the camera's image plane. With z = (0,0,1) this gives n = (0,1,0).
    float3 n = math::normalize0(float3(-z.y * z.x, 1 - z.y * z.y, -z.y * z.z));
    // Looking straight up or down there is no world up to measure against.
    if (dot(n, n) <= lang::Float::MIN_VALUE)
        n = y;
    // Clamped because rounding can push the dot product of two unit vectors slightly past 1, and
    // acos would then return NaN.
    const float c = std::fmax(-1.f, std::fmin(1.f, dot(n, y)));
    const float a = std::acos(c);
    // The sign comes from the side of the camera's x axis on which n lies, so a roll either way
    // gives an angle of the matching sign.
    return dot(n, x) < 0 ? -a : a;
}

// Maps 0..1 to 0..255 with truncation, so 0.5 becomes 127. The negated comparison also sends NaN
// to 0.
unsigned colorByte(float v) {
    v *= 255;
    if (v > 255)
        v = 255;
    if (!(v >= 0))
        v = 0;
    return static_cast<unsigned>(v);
}

// A8R8G8B8: blue, green, red, alpha in memory.
unsigned colorWord(const Particle& p) {
    // Alpha goes in the top byte, red at bit 16, green at bit 8 and blue at bit 0. Opaque red, for
    // example, gives 0xFFFF0000.
    return colorByte(p.alpha) << 24 | colorByte(p.color.x) << 16 | colorByte(p.color.y) << 8 | colorByte(p.color.z);
}

// Texture coordinates of the corners Q1 to Q4 for the particle's frame.
void frameCell(const Description& desc, int frame, float2 uv[4]) {
    // frameUV holds one (s,t) corner pair per frame, so frame 1 reads entries 2 and 3. The cell is
    // a square of side frameUVSize.
    const float s0 = desc.frameUV[2 * frame];
    const float t0 = desc.frameUV[2 * frame + 1];
    const float s1 = s0 + desc.frameUVSize;
    const float t1 = t0 + desc.frameUVSize;
    uv[0] = float2(s0, t0);
    uv[1] = float2(s1, t0);
    uv[2] = float2(s1, t1);
    uv[3] = float2(s0, t1);
}

// Truncation toward zero, as 16-bit storage takes it.
short toShort(float v) { return static_cast<short>(static_cast<int>(v)); }

// One vertex stream of a locked primitive.
class Stream {
public:
    Stream(gr::Primitive* primitive, gr::VertexFormat::DataType type) {
        // Base pointer and byte pitch of this stream within the interleaved or separate vertex
        // data.
        primitive->getVertexDataPtr(type, &m_data, &m_pitch);
    }

    template <class T, int N>
    void put(int vertex, const T (&values)[N]) {
        // The byte count comes from the array type, so T and N must match the stream's declared
        // format. For example, put(5, short[3]) writes 6 bytes at offset 5 times the pitch.
        std::memcpy(m_data + vertex * m_pitch, values, sizeof(values));
    }

private:
    unsigned char* m_data;
    int m_pitch;
};

// Draws the filled range with the description's shader, setting the given
// matrices to the identity once the shader has begun.
void draw(gr::Primitive* primitive, gr::Shader* shader, const gr::Shader::ParamType* identities, int count) {
    // Nothing was filled, so the shader is never begun.
    if (primitive->vertexRangeEnd() < 1)
        return;
    primitive->setShader(shader);
    // begin returns the number of passes, and each pass renders the whole filled range.
    const int passes = shader->begin();
    for (int i = 0; i < count; ++i)
        shader->setMatrix(identities[i], math::float4x4(1));
    for (int pass = 0; pass < passes; ++pass) {
        shader->beginPass(pass);
        primitive->render();
        shader->endPass();
    }
    shader->end();
}

} // namespace

void ParticleSystem::renderN3D(gr::Context* context, Camera* camera) {
    const Description& desc = *m_desc;
    if (!m_primitive) {
        // Room for every particle the description allows, each taking 4 vertices and 6 indices.
        // For example, 8 emissions of 50 particles give 1600 vertices and 2400 indices.
        const int capacity = desc.systemMaxEmissions * desc.emissionMaxParticles;
        gr::VertexFormat format;
        format.addPosition(gr::VertexFormat::SHORT3);
        format.addTextureCoordinate(gr::VertexFormat::SHORT2);
        m_primitive = context->createPrimitive(gr::Primitive::PRIM_TRIANGLES, format, capacity * 4, capacity * 6, 2);
        // Texture coordinates are stored as shorts scaled by 4096, and this scale undoes that:
        // 0.25 is stored as 1024 and read as 0.25.
        m_primitive->setVertexTextureCoordinateScaleBias(float4(1.f / 4096, 0, 0, 0));
    }
    // The small margin keeps particles lying exactly on the front plane out as well.
    const float minDepth = camera->front() + 1e-5f;
    const float a0 = rollAngle(desc, *camera);
    const float3x4& view = camera->m_viewTransform;
    {
        // The lock lasts until the end of the block, so the range ends are set while the buffer is
        // still locked and drawing happens after it is released.
        gr::ContextObject::Lock lock(m_primitive, gr::ContextObject::LOCK_WRITE);
        Stream positions(m_primitive, gr::VertexFormat::POSITION);
        Stream coords(m_primitive, gr::VertexFormat::TEXCOORD0);
        unsigned short* indexData;
        int indexSize;
        m_primitive->getIndexDataPtr(&indexData, &indexSize);
        int vertices = 0;
        int indices = 0;
        for (int e = 0; e < m_emissions.size(); ++e) {
            const lang::Array<Particle>& particles = m_emissions[e].particles;
            for (int i = 0; i < particles.size(); ++i) {
                const Particle& p = particles[i];
                float3 c;
                view.transform(p.position, &c);
                // A particle nearer than the front plane is dropped whole and is not clipped.
                if (c.z < minDepth)
                    continue;
                // Half the size, so that the finished quad has a side of p.size.
                const float h = p.size * 0.5f;
                float3 r;
                float3 u;
                if (p.elasticity != 0) {
                    // r is the view-space velocity scaled by elasticity, and u is perpendicular to
                    // it in the view xy plane with length h. Velocity (2,0,0) with elasticity 0.5
                    // gives r = (1,0,0) and u = (0,h,0).
                    r = view.rotate(p.velocity) * p.elasticity;
                    u = math::normalize0(float3(-r.y, r.x, 0)) * h;
                } else {
                    const float a = a0 + p.rotation;
                    if (desc.particleAlignedToUserNormal) {
                        float3x3 b = p.basis;
                        // A non-zero angle premultiplies the basis by float3x3 built from the
                        // basis's third column and a.
                        if (a != 0)
                            b = float3x3(column(b, 2), a) * b;
                        r = view.rotate(column(b, 0)) * h;
                        u = view.rotate(column(b, 1)) * h;
                    } else if (a == 0) {
                        r = float3(h, 0, 0);
                        u = float3(0, h, 0);
                    } else {
                        // A rotation by a in the view xy plane. With a = pi/2, r becomes (0,h,0)
                        // and u becomes (-h,0,0).
                        const float co = std::cos(a);
                        const float si = std::sin(a);
                        r = float3(h * co, h * si, 0);
                        u = float3(-h * si, h * co, 0);
                    }
                }
                // With r pointing right and u pointing up, Q1 to Q4 run top-left, top-right,
                // bottom-right, bottom-left, which matches the frame cell's s0/s1 and t0/t1
                // corners.
                const float3 corners[4] = {c + u - r, c + u + r, c + r - u, c - u - r};
                float2 uv[4];
                frameCell(desc, p.frame, uv);
                for (int k = 0; k < 4; ++k) {
                    // Positions are truncated to whole view-space units by the SHORT3 format.
                    const short xyz[3] = {toShort(corners[k].x), toShort(corners[k].y), toShort(corners[k].z)};
                    // Scaled by 4096 to match the scale that was set when the primitive was
                    // created.
                    const short st[2] = {toShort(uv[k].x * 4096), toShort(uv[k].y * 4096)};
                    positions.put(vertices + k, xyz);
                    coords.put(vertices + k, st);
                }
                // Triangles Q1 Q3 Q2 and Q1 Q4 Q3.
                static const int order[6] = {0, 2, 1, 0, 3, 2};
                // Indices are offset by the particle's first vertex. The third particle, starting
                // at vertex 8, writes 8,10,9,8,11,10.
                for (int k = 0; k < 6; ++k)
                    indexData[indices + k] = static_cast<unsigned short>(vertices + order[k]);
                vertices += 4;
                indices += 6;
            }
        }
        // With no visible particles both ends are 0, and draw then returns without rendering.
        m_primitive->setIndexRangeEnd(indices);
        m_primitive->setVertexRangeEnd(vertices);
    }
    // The corners are already in view space, so only the shader's projection is left to apply.
    static const gr::Shader::ParamType identities[] = {gr::Shader::PARAM_WORLDTM, gr::Shader::PARAM_VIEWTM};
    draw(m_primitive, desc.shader, identities, 2);
}

void ParticleSystem::renderGLES2(gr::Context* context, Camera* camera) {
    renderProjected(context, camera, SCREENSPACE_NDC);
}

void ParticleSystem::renderDX(gr::Context* context, Camera* camera) {
    renderProjected(context, camera, SCREENSPACE_PIXELS);
}

// In pixel mode each vertex carries pixel x and y, depth z/w and 1/w. Otherwise the positions are
// device coordinates, and the projection matrix is set to identity when drawing.
void ParticleSystem::renderProjected(gr::Context* context, Camera* camera, ScreenSpace space) {
    const Description& desc = *m_desc;
    const bool pixels = space == SCREENSPACE_PIXELS;
    if (!m_primitive) {
        // No index buffer is used (0 indices), so each particle takes six vertices. For example,
        // 400 particles need 2400.
        const int vertices = desc.systemMaxEmissions * desc.emissionMaxParticles * 6;
        gr::VertexFormat format;
        if (pixels)
            format.addTransformedPosition(gr::VertexFormat::FLOAT4);
        else
            format.addPosition(gr::VertexFormat::FLOAT4);
        format.addDiffuse(gr::VertexFormat::BYTE4);
        format.addTextureCoordinate(gr::VertexFormat::FLOAT2);
        // Pixel mode creates its own primitive, while device-coordinate mode takes a dynamic one
        // from the context.
        m_primitive = pixels ? context->createPrimitive(gr::Primitive::PRIM_TRIANGLES, format, vertices, 0, 2)
                             : context->getDynamicPrimitive(gr::Primitive::PRIM_TRIANGLES, format, vertices, 0);
    }
    const float minDepth = camera->front() + 1e-5f;
    const float a0 = rollAngle(desc, *camera);
    const float3x4& view = camera->m_viewTransform;
    const gr::Rect& viewport = context->viewport();
    // Halved with a shift, so an odd extent rounds down: a width of 801 gives 400.
    float halfW = static_cast<float>((viewport.right() - viewport.left()) >> 1);
    float halfH = static_cast<float>((viewport.bottom() - viewport.top()) >> 1);
    // For orientation values 1 and 3 in device-coordinate mode, the half extents swap. This
    // changes the later conversion of pixel sizes into device units.
    if (!pixels && (context->orientation() == 1 || context->orientation() == 3))
        std::swap(halfW, halfH);
    const float cx = static_cast<float>((viewport.left() + viewport.right()) >> 1);
    const float cy = static_cast<float>((viewport.top() + viewport.bottom()) >> 1);
    const math::float4x4& projection = context->projectionTransform();
    // Normalised device coordinates stay as they are or become pixels.
    const auto toScreen = [&](float x, float y) {
        // Pixel y grows downward, so y is flipped. (0,0) maps to the viewport centre, and (1,1)
        // maps to (cx + halfW, cy - halfH).
        return pixels ? float2(x * halfW + cx, cy - y * halfH) : float2(x, y);
    };
    {
        gr::ContextObject::Lock lock(m_primitive, gr::ContextObject::LOCK_WRITE);
        Stream positions(m_primitive, pixels ? gr::VertexFormat::TRANSFORMED_POSITION : gr::VertexFormat::POSITION);
        Stream colors(m_primitive, gr::VertexFormat::DIFFUSE);
        Stream coords(m_primitive, gr::VertexFormat::TEXCOORD0);
        int vertices = 0;
        for (int e = 0; e < m_emissions.size(); ++e) {
            const lang::Array<Particle>& particles = m_emissions[e].particles;
            for (int i = 0; i < particles.size(); ++i) {
                const Particle& p = particles[i];
                float3 v;
                view.transform(p.position, &v);
                if (v.z < minDepth)
                    continue;
                const float h = p.size * 0.5f;
                // Projects an offset of h at the particle's own depth, so that probe.x/w times
                // halfW is the on-screen half size in pixels. For example, an x scale of 1 with w
                // = z, h = 1 and z = 10 gives s = 0.1 times halfW.
                const float4 probe = projection * float4(h, pixels ? 0 : h, v.z, 1);
                // A w at or near zero would blow up the divisions below, so the particle is
                // skipped.
                if (probe.w <= 1e-9f)
                    continue;
                // The probe lies at the centre's depth, so its 1/w also divides the centre's
                // projection and is stored as the vertex's w.
                const float iw = 1 / probe.w;
                const float s = probe.x * iw * halfW;
                const float4 q = projection * float4(v, 1);
                const float depth = q.z * iw;
                float2 c = toScreen(q.x * iw, q.y * iw);
                float2 r;
                float2 u;
                if (p.elasticity != 0) {
                    // d is the half-length axis along the velocity and n is the perpendicular half
                    // width. The four view-space ends are projected one by one, and if any of them
                    // is nearer than the front plane or has no positive w, the whole particle is
                    // skipped.
                    const float3 d = view.rotate(p.velocity) * p.elasticity;
                    const float3 n = math::normalize0(float3(-d.y, d.x, 0)) * h;
                    const float3 k[4] = {v - d + n, v + d + n, v + d - n, v - d - n};
                    float2 ends[4];
                    bool visible = true;
                    for (int j = 0; j < 4 && visible; ++j) {
                        if (k[j].z < minDepth) {
                            visible = false;
                            break;
                        }
                        const float4 pk = projection * float4(k[j], 1);
                        visible = pk.w > lang::Float::MIN_VALUE;
                        if (visible)
                            ends[j] = toScreen(pk.x / pk.w, pk.y / pk.w);
                    }
                    if (!visible)
                        continue;
                    // The centre is the midpoint of the diagonal from ends[0] to ends[2]. r is
                    // half the projected width across n and u is half the projected length along
                    // d. ends[3] serves only the visibility test.
                    c = (ends[0] + ends[2]) * 0.5f;
                    r = (ends[2] - ends[1]) * 0.5f;
                    u = (ends[1] - ends[0]) * 0.5f;
                } else {
                    // The half size s is in pixels. Device-coordinate mode then divides by halfW
                    // and halfH, so s = 40 with halves 400 and 300 gives r = (0.1,0) and u =
                    // (0,0.133).
                    r = float2(s, 0);
                    u = float2(0, s);
                    const float a = a0 + p.rotation;
                    if (a != 0) {
                        const float co = std::cos(a);
                        const float si = std::sin(a);
                        r = float2(r.x * co - r.y * si, r.y * co + r.x * si);
                        u = float2(u.x * co - u.y * si, u.y * co + u.x * si);
                    }
                    if (!pixels) {
                        r = float2(r.x / halfW, r.y / halfH);
                        u = float2(u.x / halfW, u.y / halfH);
                    }
                }
                float2 corners[4];
                // The corner order differs because pixel y points down and device y points up. For
                // an unrotated sprite, Q1 is the top-left corner on screen in both modes, matching
                // the cell's (s0,t0).
                if (pixels) {
                    corners[0] = c - u - r;
                    corners[1] = c + r - u;
                    corners[2] = c + u + r;
                    corners[3] = c + u - r;
                } else {
                    corners[0] = c - r + u;
                    corners[1] = c + u + r;
                    corners[2] = c + r - u;
                    corners[3] = c - u - r;
                }
                float2 uv[4];
                frameCell(desc, p.frame, uv);
                // One packed colour per particle, written to all six of its vertices.
                const unsigned color[1] = {colorWord(p)};
                // Triangles Q1 Q2 Q3 and Q1 Q3 Q4.
                static const int order[6] = {0, 1, 2, 0, 2, 3};
                // Expands the two triangles into six vertices. For example, j = 4 takes order[4] =
                // 2, which is Q3.
                for (int j = 0; j < 6; ++j) {
                    const float2& corner = corners[order[j]];
                    // Every corner shares the centre's depth z/w and its 1/w.
                    const float position[4] = {corner.x, corner.y, depth, iw};
                    const float st[2] = {uv[order[j]].x, uv[order[j]].y};
                    positions.put(vertices + j, position);
                    colors.put(vertices + j, color);
                    coords.put(vertices + j, st);
                }
                vertices += 6;
            }
        }
        // Only the vertex range end is set, because this primitive has no indices.
        m_primitive->setVertexRangeEnd(vertices);
    }
    static const gr::Shader::ParamType identities[] = {gr::Shader::PARAM_PROJTM};
    // Pixel mode passes a count of 0, so no matrix is touched. Device-coordinate mode sets the
    // projection to identity because the positions are already projected.
    draw(m_primitive, desc.shader, identities, pixels ? 0 : 1);
}

} // namespace hgr
