// TZTrackBar: the page indicator.
#include "toolkit/widgets/tz_track_bar.h"

#include "toolkit/nodes/tz_sprite.h"

#include "engine/core/log.h"

// Lays out a row of equal slots and shows the selected one by hiding its dot and placing a single
// marker there. A change of files or count goes through recreateSprites, which drops the children
// and builds them anew, while setSelectIndex only moves the marker and switches visibility,
// finding dots by their tag. A rebuild leaves the marker hidden, so a selection has to follow it,
// as in setCount and clone.
TZTrackBar* TZTrackBar::create() {
    return eng::create<TZTrackBar>();
}

bool TZTrackBar::init() {
    if (!TZLayer::init()) {
        return false;
    }
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(eng::Point(0.5f, 0.5f));
    return true;
}

void TZTrackBar::setSpriteFile(const char* normalFile, const char* selectedFile, float scale,
                               float spacing) {
    // A std::string must not be built from a null pointer, so null becomes an empty optional.
    m_normalFile = normalFile ? std::optional<std::string>(normalFile) : std::nullopt;
    m_selectedFile = selectedFile ? std::optional<std::string>(selectedFile) : std::nullopt;
    m_spriteScale = scale;
    m_spriteSpacing = spacing;
    recreateSprites();
}

void TZTrackBar::setCount(int count) {
    if (count <= 0) {
        return;
    }
    m_count = count;
    recreateSprites();
    setSelectIndex(0);
}

void TZTrackBar::recreateSprites() {
    removeAllChildrenWithCleanup(true);
    m_selectedSprite = nullptr;
    if (m_count < 1 || !m_normalFile) {
        return;
    }
    m_selectedSprite = m_selectedFile ? TZSprite::create(*m_selectedFile) : nullptr;
    if (!m_selectedSprite) {
        eng::log("TZTrackBar: no marker image %s, the bar stays empty",
                 m_selectedFile ? m_selectedFile->c_str() : "(none)");
        return;
    }
    m_selectedSprite->setScale(m_spriteScale);
    m_selectedSprite->setAnchorPoint(eng::Point(0, 0));
    m_selectedSprite->setVisible(false);
    addChild(m_selectedSprite, 1, kMarkerTag);
    // The box includes the scale set above: a marker 20 wide at scale 0.5 gives slots of 10, and
    // five of them with spacing 4 make a bar 5 * 10 + 4 * 4 = 66 wide.
    const eng::Size slot = m_selectedSprite->boundingBox().size;
    setContentSize(eng::Size(m_count * slot.width + (m_count - 1) * m_spriteSpacing, slot.height));

    for (int i = 0; i < m_count; ++i) {
        TZSprite* dot = TZSprite::create(*m_normalFile);
        if (!dot) {
            eng::log("TZTrackBar: no dot image %s", m_normalFile->c_str());
            // A dot that fails leaves a gap; the others keep their places, since x depends on i
            // alone.
            continue;
        }
        dot->setScale(m_spriteScale);
        dot->setAnchorPoint(eng::Point(0, 0));
        dot->setPosition(i * (slot.width + m_spriteSpacing), 0);
        addChild(dot, 0, i);
    }
}

void TZTrackBar::setSelectIndex(int index) {
    if (index < 0 || index >= m_count) {
        return;
    }
    // The initial -1 is also the marker's tag, so without this test the first selection would
    // fetch the marker as its previous dot.
    if (m_selectedIndex >= 0) {
        if (eng::Node* previous = getChildByTag(m_selectedIndex)) {
            previous->setVisible(true);
        }
    }
    m_selectedIndex = index;
    if (!m_selectedSprite) {
        return;
    }
    const float slotWidth = m_selectedSprite->boundingBox().size.width;
    m_selectedSprite->setPosition(index * (slotWidth + m_spriteSpacing), 0);
    m_selectedSprite->setVisible(true);
    if (eng::Node* dot = getChildByTag(index)) {
        dot->setVisible(false);
    }
}

TZBase* TZTrackBar::clone(bool /*withEvents*/, bool /*clonePlainSprites*/) {
    TZTrackBar* copy = create();
    if (!copy) {
        return nullptr;
    }
    copyProperties(this, copy, true);
    copy->m_normalFile = m_normalFile;
    copy->m_selectedFile = m_selectedFile;
    // Set directly, not through setSpriteFile and setCount, so the copy is built once; the count
    // must be there before setSelectIndex checks the index against it.
    copy->m_count = m_count;
    copy->m_spriteScale = m_spriteScale;
    copy->m_spriteSpacing = m_spriteSpacing;
    copy->recreateSprites();
    copy->setSelectIndex(m_selectedIndex);
    return copy;
}
