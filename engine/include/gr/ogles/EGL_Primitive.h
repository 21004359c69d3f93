#pragma once

#include <gr/DIPrimitive.h>
#include <lang/Ptr.h>

namespace gr {

class EGL_Context;

// Turns a stream's GL client array on or off through the state cache.
bool enableClientState(VertexFormat::DataType type);
void disableClientState(VertexFormat::DataType type);

// The GL primitive: a buffer object per stream and one for the indices,
// uploaded at unlock after a write lock; usage 4 keeps everything in client
// memory instead. render() needs the shader begun (begin, beginPass).
class EGL_Primitive : public DIPrimitive {
public:
    // Usage keeping the data in client memory without buffer objects.
    static constexpr int USAGE_CLIENT_MEMORY = 4;

    EGL_Primitive(EGL_Context* context, PrimType type, const VertexFormat& format, int vertices, int indices,
                  int usage);
    ~EGL_Primitive() override;

    // A write lock means new contents: borrowed streams go back first.
    void lock(LockType type) override;
    void unlock() override;
    void setShader(Shader* shader) override;
    Shader* shader() const override;
    PrimType type() const override { return m_type; }
    void render() override;

    void allocate(const VertexFormat& format, int vertices, int indices) override;
    void deallocate() override;

    unsigned indexBuffer() const { return m_indexBuffer; }
    unsigned vertexBuffer(VertexFormat::DataType type) const { return m_vertexBuffers[type]; }

private:
    void deleteBuffers();

    EGL_Context* m_context;
    lang::Ptr<Shader> m_shader;
    unsigned m_indexBuffer = 0;
    unsigned m_vertexBuffers[DATA_TYPES] = {};
    PrimType m_type;
    int m_lockType = 0;
    int m_usage;
};

} // namespace gr
