/*
 * Draws a string as a row of equal cells cut from one texture, with one quad for each byte that
 * has a cell. initWithString() sets the texture, cell size and first character, then hands over to
 * setString(), which sizes the node and calls updateQuads() to rebuild positions and texture
 * coordinates. Each rebuild ends in updateColor(), which also runs alone when the displayed
 * colour, the opacity or the opacity mode changes. draw() only submits what the atlas already
 * holds.
 */
#include "engine/text/label_atlas.h"

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/gl/gl_state.h"
#include "engine/gl/shader_cache.h"
#include "engine/gl/texture2d.h"
#include "engine/gl/texture_atlas.h"
#include "engine/scene/director.h"

#include <algorithm>

namespace eng {

namespace {

// Adding 127 rounds to nearest instead of down: 100 at alpha 129 is (12900 + 127) / 255 = 51,
// where plain division would give 50.
uint8_t premultiplied(uint8_t channel, uint8_t alpha) {
    return static_cast<uint8_t>((unsigned(channel) * alpha + 127u) / 255u);
}

} // namespace

LabelAtlas* LabelAtlas::create(const std::string& text, Texture2D* texture, int itemWidth,
                               int itemHeight, unsigned startChar) {
    auto* label = new LabelAtlas();
    if (!label->initWithString(text, texture, itemWidth, itemHeight, startChar)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

LabelAtlas::~LabelAtlas() {
    safeRelease(m_atlas);
    safeRelease(m_texture);
}

bool LabelAtlas::initWithString(const std::string& text, Texture2D* texture, int itemWidth,
                                int itemHeight, unsigned startChar) {
    if (!texture || itemWidth < 1 || itemHeight < 1) {
        log("LabelAtlas: %s", texture ? "cells under 1 pixel" : "no texture");
        return false;
    }
    if (!Node::init()) {
        return false;
    }
    // A second init reuses the existing atlas instead of leaking it.
    if (!m_atlas) {
        m_atlas = new TextureAtlas();
    }
    if (!m_atlas->initWithTexture(
            texture, unsigned(std::min<size_t>(text.size(), TextureAtlas::kMaxCapacity)))) {
        return false;
    }
    assignRetained(m_texture, texture);
    // The cell size and start character must be in place before setString() below, since
    // updateQuads() divides by the former and subtracts the latter.
    m_itemWidth = itemWidth;
    m_itemHeight = itemHeight;
    m_startChar = startChar;
    if (texture->hasPremultipliedAlpha()) {
        m_blendFunc = kBlendAlphaPremultiplied;
        // The qualified call skips this class's override and its updateColor(); setString()
        // colours the new quads at the end anyway.
        Node::setOpacityModifyRGB(true);
    } else {
        m_blendFunc = kBlendAlphaNonPremultiplied;
        Node::setOpacityModifyRGB(false);
    }
    setShaderProgram(ShaderCache::getInstance()->programForKey(kShaderPositionTextureColor));
    m_string.clear();
    setString(text);
    return true;
}

void LabelAtlas::setString(const std::string& text) {
    if (text.size() > TextureAtlas::kMaxCapacity) {
        log("LabelAtlas: %zu characters; only the first %u show", text.size(),
            TextureAtlas::kMaxCapacity);
    }
    m_string = text.substr(0, TextureAtlas::kMaxCapacity);
    // Every kept byte counts towards the width, including those that draw nothing.
    setContentSize(Size(float(m_string.size()) * float(m_itemWidth), float(m_itemHeight)));
    updateQuads();
}

void LabelAtlas::updateQuads() {
    if (!m_atlas) {
        return;
    }
    m_atlas->removeAllQuads();
    // The atlas only grows here; a shorter string keeps the larger capacity.
    if (m_atlas->getCapacity() < m_string.size()) {
        m_atlas->resizeCapacity(unsigned(m_string.size()));
    }
    const int texWidth = m_texture->getPixelsWide();
    const int texHeight = m_texture->getPixelsHigh();
    // Whole cells only: a partial column or row at the texture's right or bottom edge cannot be
    // addressed.
    const unsigned columns = unsigned(texWidth / m_itemWidth);
    const unsigned cells = columns * unsigned(texHeight / m_itemHeight);
    const float w = float(m_itemWidth);
    const float h = float(m_itemHeight);
    for (size_t i = 0; i < m_string.size(); ++i) {
        const unsigned c = static_cast<unsigned char>(m_string[i]);
        // The first test keeps the unsigned subtraction from wrapping. When the texture is smaller
        // than one cell, cells is 0 and every character is skipped here, before the division by
        // columns below.
        if (c < m_startChar || c - m_startChar >= cells) {
            continue;
        }
        const unsigned cell = c - m_startChar;
        // With a 160 x 64 texture, 16 x 32 cells and startChar 48, 'A' (65) is cell 17 of 20:
        // column 7, row 1. That gives left 112/160 = 0.7, right 0.8, top 32/64 = 0.5 and bottom 1.
        const float left = float(cell % columns) * w / float(texWidth);
        const float right = left + w / float(texWidth);
        const float top = float(cell / columns) * h / float(texHeight);
        const float bottom = top + h / float(texHeight);
        // Placed by the index in the string, not by the quad count, so a skipped character leaves
        // a gap one cell wide.
        const float x = float(i) * w;
        V3F_C4B_T2F_Quad quad;
        // Texture rows count downwards while node y grows upwards, so the lower vertices take the
        // larger v. Colours stay zero until updateColor() fills them.
        quad.bl = {{x, 0, 0}, {}, {left, bottom}};
        quad.tl = {{x, h, 0}, {}, {left, top}};
        quad.br = {{x + w, 0, 0}, {}, {right, bottom}};
        quad.tr = {{x + w, h, 0}, {}, {right, top}};
        m_atlas->insertQuad(quad, m_atlas->getTotalQuads());
    }
    updateColor();
}

void LabelAtlas::updateColor() {
    if (!m_atlas) {
        return;
    }
    const Color3B& color = getDisplayedColor();
    const uint8_t opacity = getDisplayedOpacity();
    Color4B vertexColor{color.r, color.g, color.b, opacity};
    // When opacity modifies RGB the blend source factor is normally ONE, so the fade has to be in
    // the colour channels as well as in alpha.
    if (isOpacityModifyRGB()) {
        vertexColor.r = premultiplied(color.r, opacity);
        vertexColor.g = premultiplied(color.g, opacity);
        vertexColor.b = premultiplied(color.b, opacity);
    }
    V3F_C4B_T2F_Quad* quads = m_atlas->getQuads();
    for (unsigned i = 0; i < m_atlas->getTotalQuads(); ++i) {
        for (V3F_C4B_T2F* vertex : {&quads[i].bl, &quads[i].tl, &quads[i].br, &quads[i].tr}) {
            vertex->colors = vertexColor;
        }
    }
}

// Null when the node's program is of another type; draw() treats that like an unlinked program.
GLProgram* LabelAtlas::getShaderProgram() const {
    return dynamic_cast<GLProgram*>(Node::getShaderProgram());
}

void LabelAtlas::draw() {
    ENG_ASSERT_MAIN_THREAD();
    if (!Director::getInstance()->getFrameRenderer() || !m_atlas) {
        return;
    }
    GLProgram* program = getShaderProgram();
    if (!program || !program->isLinked()) {
        // Logged once per run of failing frames; the flag is cleared as soon as a usable program
        // draws again.
        if (!m_programReported) {
            log("LabelAtlas: no usable program, nothing drawn");
            m_programReported = true;
        }
        return;
    }
    m_programReported = false;
    // The program must be current before its uniforms are set, as OpenGL writes uniforms to the
    // program in use.
    program->use();
    program->setUniformsForBuiltins();
    gl::blendFunc(m_blendFunc.src, m_blendFunc.dst);
    m_atlas->drawQuads();
}

void LabelAtlas::setOpacityModifyRGB(bool modify) {
    Node::setOpacityModifyRGB(modify);
    updateColor();
}

void LabelAtlas::updateDisplayedColor(const Color3B& parentColor) {
    // The base call comes first because updateColor() reads the displayed colour it works out.
    Node::updateDisplayedColor(parentColor);
    updateColor();
}

void LabelAtlas::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

} // namespace eng
