#pragma once
// Quads kept in client memory and drawn together in one glDrawElements call.
//
// The quads are the engine's quad layout (bl, tl, br, tr); each is drawn as the triangles
// (bl, tl, br) and (tr, br, tl) through 16-bit indices, so an atlas holds at most
// kMaxCapacity quads (65536 vertices). drawQuads() uses the program and blend the caller has
// set: it only binds the texture (when there is one) on unit 0, feeds the attributes from
// client memory and counts one draw. An atlas without a texture feeds position and colour
// only, for the position-colour program.
//
// Main thread only; the atlas makes no GL object, so it may be made before the context.

#include "engine/core/object.h"
#include "engine/core/vertex.h"
#include "engine/gl/gl.h"

#include <memory>

namespace eng {

class Texture2D;

class TextureAtlas : public Object {
public:
    static constexpr unsigned kMaxCapacity = 65536 / 4;

    // Null (logged) when the capacity is over kMaxCapacity.
    static TextureAtlas* createWithTexture(Texture2D* texture, unsigned capacity);
    static TextureAtlas* createWithCapacity(unsigned capacity);

    TextureAtlas() = default;
    ~TextureAtlas() override;

    // The texture is retained; a null texture is an atlas without one. Initialising again
    // drops the quads.
    bool initWithTexture(Texture2D* texture, unsigned capacity);
    bool initWithCapacity(unsigned capacity);

    Texture2D* getTexture() const { return m_texture; }
    void setTexture(Texture2D* texture);

    unsigned getTotalQuads() const { return m_totalQuads; }
    unsigned getCapacity() const { return m_capacity; }
    // getCapacity() quads, of which the first getTotalQuads() are drawn. Writes through the
    // pointer show at the next draw; the pointer changes with resizeCapacity.
    V3F_C4B_T2F_Quad* getQuads() { return m_quads.get(); }
    const V3F_C4B_T2F_Quad* getQuads() const { return m_quads.get(); }

    // Puts the quad at `index` (0..total), moving the quads from there one place up. False and
    // a log line for an index past the end or a full atlas.
    bool insertQuad(const V3F_C4B_T2F_Quad& quad, unsigned index);
    // Replaces the quad at `index`; index == total appends. False and a log line for an index
    // past the end or, when appending, a full atlas.
    bool updateQuad(const V3F_C4B_T2F_Quad& quad, unsigned index);
    void removeAllQuads() { m_totalQuads = 0; }
    // Moves the quads into storage for `capacity` quads; a smaller capacity than the count
    // drops the quads past it. False, with the quads and capacity unchanged, when `capacity`
    // is over kMaxCapacity or the memory cannot be had.
    bool resizeCapacity(unsigned capacity);

    // One glDrawElements of every quad (nothing, and no draw counted, for none or without a
    // frame renderer). Leaves no buffer bound.
    void drawQuads();

private:
    Texture2D* m_texture = nullptr;
    unsigned m_capacity = 0;
    unsigned m_totalQuads = 0;
    std::unique_ptr<V3F_C4B_T2F_Quad[]> m_quads;
    std::unique_ptr<GLushort[]> m_indices;
};

} // namespace eng
