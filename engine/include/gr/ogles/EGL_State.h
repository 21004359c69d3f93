#pragma once

#include <gr/Rect.h>
#include <lang/Hashtable.h>
#include <math/float4x4.h>

namespace gr {

// Shadow of the fixed-function GL state: each setter calls GL only when the
// wanted value differs from the shadowed one. All GL state changes of the
// back end go through sm_current. It assumes one GL context, current on the
// main thread, that nobody else changes behind its back. Main thread only.
class EGL_State {
public:
    // Matrix slots: 0 model-view, 1 projection, 2 to 9 the texture matrices of units 0 to 7.
    static constexpr int MATRIX_SLOTS = 10;
    static constexpr int TEXTURE_UNITS = 8;

    lang::Hashtable<unsigned, bool, lang::Hash<unsigned>> capabilities;
    math::float4x4 matrices[MATRIX_SLOTS];
    // Stored as (x, y, x + width, y + height).
    Rect viewportRect;
    Rect scissorRect;
    unsigned clientActiveTexture;
    unsigned activeTexture;
    unsigned boundTextures[TEXTURE_UNITS];
    unsigned blendSrc;
    unsigned blendDst;
    unsigned depthFunc;
    unsigned frontFace;
    unsigned matrixMode;
    unsigned selectedMatrixMode;
    bool vertexArrayEnabled;
    bool normalArrayEnabled;
    bool colorArrayEnabled;
    bool pointSizeArrayEnabled;
    bool texCoordArrayEnabled[TEXTURE_UNITS];
    unsigned arrayBuffer;
    unsigned elementArrayBuffer;
    float clearColor[4];
    float lineWidth;
    bool depthMask;
    // When set every request reaches GL, whatever the shadow holds (the shadow is still kept).
    bool bypass = false;

    // The values of a new GL context.
    EGL_State();

    // Back to the values of a new GL context (bypass is kept).
    void reset();

    // glEnable / glDisable. Texturing of a unit: pass GL_TEXTURE_2D with the unit active.
    void setEnabled(unsigned cap, bool enabled);
    bool isEnabled(unsigned cap);
    // GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY or GL_POINT_SIZE_ARRAY_OES.
    void setClientState(unsigned array, bool enabled);
    // GL_TEXTURE_COORD_ARRAY of a set; makes the set's client unit active first.
    void setTexCoordArray(int set, bool enabled);
    // Texturing on unit (0 to 7) with name bound, or off with nothing bound;
    // makes the unit active only when something changes there.
    void setUnitTexture(int unit, bool enabled, unsigned name);
    // GL_TEXTURE0 + unit.
    void setActiveTexture(unsigned unit);
    void setClientActiveTexture(unsigned unit);
    // GL_TEXTURE_2D of the active unit.
    void bindTexture(unsigned name);
    unsigned boundTexture() const;
    // GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER.
    void bindBuffer(unsigned target, unsigned name);
    // GL unbinds a deleted texture or buffer everywhere; the shadow must too,
    // or a new object given the same name would be taken for bound.
    void textureDeleted(unsigned name);
    void bufferDeleted(unsigned name);
    // GL_MODELVIEW, GL_PROJECTION or GL_TEXTURE (of the active unit); m is row-major.
    void loadMatrix(unsigned mode, const math::float4x4& m);
    void setViewport(int x, int y, int width, int height);
    void setScissor(int x, int y, int width, int height);
    void setBlendFunc(unsigned src, unsigned dst);
    void setDepthFunc(unsigned func);
    void setDepthMask(bool enabled);
    void setLineWidth(float width);
    void setFrontFace(unsigned mode);
    void setClearColor(float r, float g, float b, float a);

    static EGL_State sm_current;
};

} // namespace gr
