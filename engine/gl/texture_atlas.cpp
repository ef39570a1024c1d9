/*
 * Keeps quads and their 16-bit indices in client memory and draws them with one call. The create
 * functions wrap the init functions, which end in resizeCapacity(), the one place that allocates
 * both arrays and fills the indices. Inserting and updating touch only the quads and the count and
 * never grow the storage, so the caller must resize a full atlas before adding more. drawQuads()
 * hands both arrays to GL as they stand.
 */
#include "engine/gl/texture_atlas.h"

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/gl/gl_state.h"
#include "engine/gl/texture2d.h"
#include "engine/scene/director.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace eng {

// On failure the reference from new is released, and the destructor drops the texture with it. On
// success it goes to autorelease, so a caller that keeps the atlas must retain it.
TextureAtlas* TextureAtlas::createWithTexture(Texture2D* texture, unsigned capacity) {
    auto* atlas = new TextureAtlas();
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->release();
        return nullptr;
    }
    atlas->autorelease();
    return atlas;
}

TextureAtlas* TextureAtlas::createWithCapacity(unsigned capacity) {
    return createWithTexture(nullptr, capacity);
}

TextureAtlas::~TextureAtlas() {
    safeRelease(m_texture);
}

// The count is cleared before the resize, so no old quad is copied into new storage. If the
// capacity is refused, the new texture and the zero count stay, beside the old storage.
bool TextureAtlas::initWithTexture(Texture2D* texture, unsigned capacity) {
    setTexture(texture);
    m_totalQuads = 0;
    return resizeCapacity(capacity);
}

bool TextureAtlas::initWithCapacity(unsigned capacity) {
    return initWithTexture(nullptr, capacity);
}

void TextureAtlas::setTexture(Texture2D* texture) {
    assignRetained(m_texture, texture);
}

bool TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad& quad, unsigned index) {
    if (index > m_totalQuads) {
        log("TextureAtlas: insertQuad at %u past the end (%u quads)", index, m_totalQuads);
        return false;
    }
    if (m_totalQuads == m_capacity) {
        log("TextureAtlas: insertQuad into a full atlas (capacity %u)", m_capacity);
        return false;
    }
    V3F_C4B_T2F_Quad* quads = m_quads.get();
    // The check for a full atlas leaves a free slot at m_totalQuads. The ranges overlap, so the
    // move starts at the end: with 5 quads and index 2, quads 4, 3 and 2 go to slots 5, 4 and 3.
    std::move_backward(quads + index, quads + m_totalQuads, quads + m_totalQuads + 1);
    quads[index] = quad;
    ++m_totalQuads;
    return true;
}

bool TextureAtlas::updateQuad(const V3F_C4B_T2F_Quad& quad, unsigned index) {
    if (index == m_totalQuads) {
        return insertQuad(quad, index);
    }
    if (index > m_totalQuads) {
        log("TextureAtlas: updateQuad at %u past the end (%u quads)", index, m_totalQuads);
        return false;
    }
    m_quads[index] = quad;
    return true;
}

bool TextureAtlas::resizeCapacity(unsigned capacity) {
    if (capacity > kMaxCapacity) {
        log("TextureAtlas: capacity %u is over the %u quads of 16-bit indices", capacity,
            kMaxCapacity);
        return false;
    }
    if (capacity == m_capacity) {
        return true;
    }
    std::unique_ptr<V3F_C4B_T2F_Quad[]> quads(new (std::nothrow) V3F_C4B_T2F_Quad[capacity]);
    std::unique_ptr<GLushort[]> indices(new (std::nothrow) GLushort[size_t(capacity) * 6]);
    if (capacity > 0 && (!quads || !indices)) {
        log("TextureAtlas: no memory for %u quads", capacity);
        return false;
    }
    const unsigned kept = std::min(m_totalQuads, capacity);
    std::copy(m_quads.get(), m_quads.get() + kept, quads.get());
    // Indices depend only on a quad's position, so they change only with the capacity. Quad 2 has
    // base 8 and gets 8, 9, 10, 11, 10, 9. At kMaxCapacity the last base is 65532, and its highest
    // index, 65535, just fits a GLushort.
    for (unsigned i = 0; i < capacity; ++i) {
        // (bl, tl, br) and (tr, br, tl).
        const auto base = static_cast<GLushort>(i * 4);
        GLushort* out = indices.get() + size_t(i) * 6;
        out[0] = base;
        out[1] = static_cast<GLushort>(base + 1);
        out[2] = static_cast<GLushort>(base + 2);
        out[3] = static_cast<GLushort>(base + 3);
        out[4] = static_cast<GLushort>(base + 2);
        out[5] = static_cast<GLushort>(base + 1);
    }
    m_quads = std::move(quads);
    m_indices = std::move(indices);
    m_capacity = capacity;
    m_totalQuads = kept;
    return true;
}

void TextureAtlas::drawQuads() {
    ENG_ASSERT_MAIN_THREAD();
    Director* director = Director::getInstance();
    if (m_totalQuads == 0 || !director->getFrameRenderer()) {
        return;
    }
    if (m_texture) {
        gl::bindTexture2DN(0, m_texture->getName());
    }
    // Client-side arrays and indices: a buffer or vertex array left bound by raw GL code
    // would turn the pointers into offsets. First, so the enables reach vertex array 0.
    gl::unbindBuffers();
    // The enabled set must match the pointers given below: an attribute enabled without one would
    // be read from wherever it last pointed.
    gl::enableVertexAttribs(m_texture ? kVertexAttribFlagPosColorTex
                                      : kVertexAttribFlagPosition | kVertexAttribFlagColor);
    const auto* base = reinterpret_cast<const unsigned char*>(m_quads.get());
    constexpr GLsizei kStride = sizeof(V3F_C4B_T2F);
    glVertexAttribPointer(kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, kStride,
                          base + offsetof(V3F_C4B_T2F, vertices));
    glVertexAttribPointer(kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          base + offsetof(V3F_C4B_T2F, colors));
    if (m_texture) {
        glVertexAttribPointer(kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, kStride,
                              base + offsetof(V3F_C4B_T2F, texCoords));
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_totalQuads * 6), GL_UNSIGNED_SHORT,
                   m_indices.get());
    director->addDrawCalls(1);
}

} // namespace eng
