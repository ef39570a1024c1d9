/*
 * Turns a node's own colour and opacity into the values it shows, scaled by what its parent passes
 * down. A setter stores the real value, a refresh picks the parent's displayed value (or white or
 * 255 when there is no cascading parent), and the update methods carry the result down through
 * cascading nodes. Displayed values are always derived from the real ones, so repeated updates do
 * not compound.
 */
#include "engine/scene/node.h"

// The colour and opacity protocol: real values, displayed values and cascading.

namespace eng {

namespace {

// Integer division rounds down: 128 under 128 gives 16384 / 255 = 64, while a parent of 255 leaves
// the value unchanged.
uint8_t scaleChannel(uint8_t value, uint8_t parent) {
    return static_cast<uint8_t>(static_cast<unsigned>(value) * parent / 255u);
}

} // namespace

void Node::setColor(const Color3B& color) {
    m_realColor = color;
    refreshDisplayedColor();
}

void Node::setOpacity(uint8_t opacity) {
    m_realOpacity = opacity;
    refreshDisplayedOpacity();
}

void Node::setCascadeColorEnabled(bool enabled) {
    m_cascadeColor = enabled;
    // Turning cascading off sends white, which gives the children back their own colour; this
    // node's displayed colour does not change.
    for (Object* object : m_children->items()) {
        static_cast<Node*>(object)->updateDisplayedColor(enabled ? m_displayedColor : kWhite3B);
    }
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    m_cascadeOpacity = enabled;
    for (Object* object : m_children->items()) {
        static_cast<Node*>(object)->updateDisplayedOpacity(enabled ? m_displayedOpacity : 255);
    }
}

Color4F Node::getDisplayColor4F() const {
    const float alpha = m_displayedOpacity / 255.0f;
    // With the flag set the channels are premultiplied: red 255 at opacity 51 gives 0.2 instead of
    // 1.0.
    const float factor = m_opacityModifyRGB ? alpha : 1.0f;
    return {m_displayedColor.r / 255.0f * factor, m_displayedColor.g / 255.0f * factor,
            m_displayedColor.b / 255.0f * factor, alpha};
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    m_displayedColor = {scaleChannel(m_realColor.r, parentColor.r),
                        scaleChannel(m_realColor.g, parentColor.g),
                        scaleChannel(m_realColor.b, parentColor.b)};
    // A node that does not cascade ends the walk, so nodes below it keep their displayed colour.
    if (m_cascadeColor) {
        for (Object* object : m_children->items()) {
            static_cast<Node*>(object)->updateDisplayedColor(m_displayedColor);
        }
    }
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    m_displayedOpacity = scaleChannel(m_realOpacity, parentOpacity);
    if (m_cascadeOpacity) {
        for (Object* object : m_children->items()) {
            static_cast<Node*>(object)->updateDisplayedOpacity(m_displayedOpacity);
        }
    }
}

void Node::refreshDisplayedColor() {
    // The parent's displayed colour already includes its own ancestors, so looking one level up is
    // enough.
    updateDisplayedColor(m_parent && m_parent->m_cascadeColor ? m_parent->m_displayedColor
                                                              : kWhite3B);
}

void Node::refreshDisplayedOpacity() {
    updateDisplayedOpacity(m_parent && m_parent->m_cascadeOpacity ? m_parent->m_displayedOpacity
                                                                  : 255);
}

} // namespace eng
