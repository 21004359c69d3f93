/*
 * Creates the OpenGL ES context and fills it with a fixed set of default shader templates, each
 * given by a name, shader flags and a source/destination blend factor pair. createContext forwards
 * to EGL_createContext, which holds the new context in a unique_ptr while the templates are built.
 * It hands the context to the caller with release only after every template was added, so an
 * exception during shader setup deletes the context.
 */
#include <gr/ogles/EGL_createContext.h>

#include <gr/createContext.h>
#include <gr/ogles/EGL_Context.h>
#include <gr/ogles/EGL_Shader_Default.h>

#include <GLES/gl.h>

#include <memory>

namespace gr {

void createShaders(EGL_Context* context) {
    using S = EGL_Shader_Default;
    // One table row: the shader name, its flag set and the GL blend factors for source and
    // destination.
    struct Template {
        const char* name;
        int flags;
        int src;
        int dst;
    };
    static const Template templates[] = {
        {"unlit-plain", S::FLAG_COLOR_MATERIAL, GL_ONE, GL_ZERO},
        {"unlit-tex", S::FLAG_BASEMAP, GL_ONE, GL_ZERO},
        {"unlit-tex-alpha", S::FLAG_BASEMAP | S::FLAG_NO_DEPTH, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {"diff-plain", S::FLAG_COLOR_MATERIAL | S::FLAG_LIGHTING, GL_ONE, GL_ZERO},
        {"diff-tex", S::FLAG_LIGHTING | S::FLAG_BASEMAP, GL_ONE, GL_ZERO},
        {"diff-tex-alpha", S::FLAG_COLOR_MATERIAL | S::FLAG_LIGHTING | S::FLAG_NO_DEPTH, GL_SRC_ALPHA,
         GL_ONE_MINUS_SRC_ALPHA},
        {"sprite", S::FLAG_BASEMAP | S::FLAG_NO_DEPTH | S::FLAG_NO_CULL, GL_ONE, GL_ZERO},
        {"sprite-alpha", S::FLAG_BASEMAP | S::FLAG_NO_DEPTH | S::FLAG_NO_CULL, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
        {"sprite-straightalpha", S::FLAG_BASEMAP | S::FLAG_NO_DEPTH | S::FLAG_NO_CULL, GL_SRC_ALPHA,
         GL_ONE_MINUS_SRC_ALPHA},
        {"sprite-plain", S::FLAG_COLOR_MATERIAL | S::FLAG_NO_DEPTH | S::FLAG_NO_CULL, GL_ONE, GL_ZERO},
        {"sprite-alphaplain", S::FLAG_COLOR_MATERIAL | S::FLAG_NO_DEPTH | S::FLAG_NO_CULL, GL_SRC_ALPHA,
         GL_ONE_MINUS_SRC_ALPHA},
        {"lines-debug", S::FLAG_COLOR_MATERIAL | S::FLAG_NO_DEPTH, GL_ONE, GL_ZERO},
    };
    for (const Template& t : templates) {
        auto* shader = new S(context, t.name, t.flags);
        // The pair (GL_ONE, GL_ZERO) writes the source unchanged, so setBlend is called only for
        // other pairs; for example "sprite-alpha" with (GL_ONE, GL_ONE_MINUS_SRC_ALPHA) gets it,
        // "unlit-tex" does not.
        if (!(t.src == GL_ONE && t.dst == GL_ZERO))
            shader->setBlend(t.src, t.dst);
        context->addShaderTemplate(shader);
    }
}

Context* EGL_createContext(int width, int height, Context::OrientationType orientation, void (*present)()) {
    std::unique_ptr<EGL_Context> context(new EGL_Context(width, height, orientation, present));
    createShaders(context.get());
    return context.release();
}

Context* createContext(int width, int height, Context::OrientationType orientation, void (*present)()) {
    return EGL_createContext(width, height, orientation, present);
}

} // namespace gr
