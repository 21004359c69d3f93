/*
 * Creates the offscreen framebuffer the game renders into. Its colour texture is 32-bit RGBA, or
 * 16-bit 5-6-5 RGB for any other bit depth, and there is an optional 16-bit depth renderbuffer.
 * The colour texture is what ScreenCompositor later draws to the window. While the object exists,
 * EAGLBackbufferFrameBuffer holds the name of its framebuffer. release clears that name, deletes
 * every GL object and zeroes the stored names.
 */
#include <framework/ScreenFramebuffer.h>

#include <gr/GraphicsException.h>
#include <gr/ogles/EGL_Context.h>
#include <gr/ogles/EGL_GL.h>
#include <lang/Debug.h>
#include <lang/throwError.h>

#include <GLES/gl.h>
#include <GLES/glext.h>

namespace framework {

ScreenFramebuffer::ScreenFramebuffer(int width, int height, int bits, bool depth) : m_width(width), m_height(height) {
    gr::EGL_GL& gl = gr::gl();
    gl.glGenFramebuffersOES(1, &m_frameBuffer);
    gl.glGenTextures(1, &m_colourTexture);
    // Holds this framebuffer's name for as long as the object exists; release sets it back to 0.
    EAGLBackbufferFrameBuffer = m_frameBuffer;
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, m_frameBuffer);
    gl.glBindTexture(GL_TEXTURE_2D, m_colourTexture);
    // Any bit depth other than 32 gets 5-6-5 RGB with no alpha.
    if (bits == 32)
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    else
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, nullptr);
    // No mipmaps are made, so the min filter must not use them, or the texture would be
    // incomplete; clamping keeps the edges from wrapping when the texture is composited.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Back to a new context's binding, which the render context's state cache assumes.
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    // Attaching needs only the texture's name and not its binding, so the unbind above does no
    // harm.
    gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, m_colourTexture, 0);
    if (depth) {
        gl.glGenRenderbuffersOES(1, &m_depthBuffer);
        gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, m_depthBuffer);
        gl.glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, width, height);
        gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                        m_depthBuffer);
        // Leaves the renderbuffer binding at 0 again.
        gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, 0);
    }
    // The GL objects are freed before throwing, because a destructor never runs for an object
    // whose constructor threw.
    if (gl.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES) {
        lang::Debug::printf("failed to make complete framebuffer object!\n");
        release();
        lang::throwError(gr::GraphicsException(lang::Format("failed to make complete framebuffer object!")));
    }
}

ScreenFramebuffer::~ScreenFramebuffer() { release(); }

void ScreenFramebuffer::release() {
    gr::EGL_GL& gl = gr::gl();
    // Unbound first so that the default framebuffer is current once this one is deleted.
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
    gl.glDeleteFramebuffersOES(1, &m_frameBuffer);
    gl.glDeleteTextures(1, &m_colourTexture);
    // Zero means no depth buffer was made or it has already been released.
    if (m_depthBuffer)
        gl.glDeleteRenderbuffersOES(1, &m_depthBuffer);
    m_frameBuffer = m_colourTexture = m_depthBuffer = 0;
    EAGLBackbufferFrameBuffer = 0;
}

} // namespace framework
