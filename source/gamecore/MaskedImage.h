#pragma once

#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <math/float4.h>

namespace game {
class Sprite;
}

namespace gr {
class Context;
class Image;
class Shader;
} // namespace gr

namespace gamecore {

// Sprites whose pixels cut out a mask image laid over the whole world, one
// texel per world pixel from the world origin: the sprite gives the shape,
// the mask the surface, so neighbouring bodies show one continuous surface.
// Quads are placed and culled on the CPU as they are added and drawn as one
// triangle list with a two-texture shader. Main thread only.
class MaskedImage : public lang::Object {
public:
    // Chooses the shader by the context's platform value; a platform without
    // a masked shader gets none, and then draws nothing. Throws
    // gr::GraphicsException when the back end lacks the shader's template.
    // The context must outlive the batch.
    explicit MaskedImage(gr::Context* context);
    ~MaskedImage() override;

    MaskedImage(const MaskedImage&) = delete;
    MaskedImage& operator=(const MaskedImage&) = delete;

    // Adds the sprite with its pivot at (x, y) in world pixels, placed by the
    // context's 2D render state as it is now. A quad wholly off the screen,
    // or one whose mask or sheet image has no texture, is dropped. A quad
    // with another mask or sheet image than the quads before it draws those
    // first. The images and the sprite's sheet must outlive the next render().
    void add(float x, float y, gr::Image* mask, const game::Sprite* sprite);

    // Draws the quads added since the last render with the alpha factor of
    // the render state as it is now, and empties the batch.
    void render();

    // Six vertices per quad over the corners top-left, top-right,
    // bottom-left, bottom-left, top-right, bottom-right: clip-space positions
    // (x, y, 0.001, 1) and texture coordinates into the mask and the sprite's
    // sheet (u, v, 0, 0).
    const lang::Array<math::float4>& positions() const { return m_positions; }
    const lang::Array<math::float4>& maskCoordinates() const { return m_maskCoordinates; }
    const lang::Array<math::float4>& spriteCoordinates() const { return m_spriteCoordinates; }

private:
    gr::Context* m_context;
    lang::Ptr<gr::Shader> m_shader;
    gr::Image* m_mask = nullptr;
    gr::Image* m_spriteImage = nullptr;
    lang::Array<math::float4> m_positions;
    lang::Array<math::float4> m_maskCoordinates;
    lang::Array<math::float4> m_spriteCoordinates;

    void draw();
};

} // namespace gamecore
