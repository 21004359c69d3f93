#pragma once

namespace gr {

class Context;

// Collects consecutive 2D items that can share one draw call. The context
// flushes it before any GL state a pending batch depends on changes.
class EGL_RenderBatcher {
public:
    explicit EGL_RenderBatcher(Context* context) : m_context(context) {}

    // Draws the queued batch, if any, and empties it.
    void flush() {}

    // Empties the batch without drawing.
    void reset() {}

    Context* context() const { return m_context; }

private:
    Context* m_context;
};

} // namespace gr
