// TZLayer: creation, and what it forwards to its toolkit children: the pressed look, textures,
// looks, colour, opacity, enabling and fades.
#include "toolkit/tz_layer.h"

#include "toolkit/tz_node_children.h"

#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"

#include <vector>

// The answer of getColor2() when the layer has no toolkit child to ask.
eng::Color3B _colorWHITE{255, 255, 255};

TZLayer* TZLayer::create() {
    return eng::create<TZLayer>();
}

TZLayer::TZLayer() = default;

TZLayer::~TZLayer() = default;

bool TZLayer::init() {
    return eng::Layer::init();
}

// A TZBase is not itself a scene node, so nodeInstance() supplies the node that is added. The
// child is dereferenced at once and must not be null.
void TZLayer::addChild2(TZBase* child) {
    addChild(child->nodeInstance());
}

void TZLayer::addChild2(TZBase* child, int zOrder) {
    addChild(child->nodeInstance(), zOrder);
}

void TZLayer::addChild2(TZBase* child, int zOrder, int tag) {
    addChild(child->nodeInstance(), zOrder, tag);
}

// The layer keeps no pressed state of its own; each toolkit child guards against repeated calls
// and restores its own look. Plain nodes are left as they are.
void TZLayer::setEffect(bool on) {
    forEachToolkitChild(this, [on](TZBase* child) { child->setEffect(on); });
}

void TZLayer::loadSpriteTexture(bool async) {
    // The layer's visibility goes with its textures: loading shows it, even if it was hidden for
    // another reason, and unloading hides it.
    setVisible(true);
    forEachToolkitChild(this, [async](TZBase* child) { child->loadSpriteTexture(async); });
}

void TZLayer::unloadSpriteTexture() {
    setVisible(false);
    forEachToolkitChild(this, [](TZBase* child) { child->unloadSpriteTexture(); });
}

void TZLayer::loadSpriteTextureAddSuffix(const std::string& separator,
                                         const std::string& suffixOrFile, bool async) {
    forEachToolkitChild(this, [&](TZBase* child) {
        child->loadSpriteTextureAddSuffix(separator, suffixOrFile, async);
    });
}

void TZLayer::loadSpriteTextureRemoveSuffix(const std::string& separator, bool async) {
    forEachToolkitChild(
        this, [&](TZBase* child) { child->loadSpriteTextureRemoveSuffix(separator, async); });
}

// The layer's own opacity is not changed, only that of its toolkit children.
void TZLayer::setOpacity2(uint8_t opacity) {
    forEachToolkitChild(this, [opacity](TZBase* child) { child->setOpacity2(opacity); });
}

void TZLayer::setColor2(const eng::Color3B& color) {
    forEachToolkitChild(this, [&color](TZBase* child) { child->setColor2(color); });
}

eng::Color3B TZLayer::getColor2() {
    for (eng::Object* object : getChildren()->snapshot()) {
        // The first toolkit child answers for the whole layer, which is exact after setColor2()
        // but only a sample if the children were coloured one by one. A nested layer without
        // toolkit children ends the search with white.
        if (TZBase* child = convertToTZBase(static_cast<eng::Node*>(object))) {
            return child->getColor2();
        }
    }
    return _colorWHITE;
}

void TZLayer::setEnabled(bool enabled, bool recursive) {
    TZBase::setEnabled(enabled, recursive);
    // Passing true on to the children carries the state through nested layers down the whole tree.
    if (recursive) {
        forEachToolkitChild(this, [enabled](TZBase* child) { child->setEnabled(enabled, true); });
    }
}

void TZLayer::runActionFadeTo(float duration, uint8_t opacity, float delay, bool stopFirst) {
    // The layer's own actions are cleared before the children start their fades, so nothing
    // started below is lost to this cleanup().
    if (stopFirst) {
        cleanup();
    }
    forEachToolkitChild(
        this, [&](TZBase* child) { child->runActionFadeTo(duration, opacity, delay, stopFirst); });
}

// Depth counts down by one per level. With evenIfHidden and depth 1, a hidden nested layer is
// called with true and depth 0: it shows itself, but passes false to its own children, so the
// hidden ones there stay hidden.
void TZLayer::runActionFadeIn(float duration, float delay, bool evenIfHidden, int depth,
                              bool stopFirst) {
    if (!isVisible()) {
        if (!evenIfHidden) {
            return;
        }
        if (stopFirst) {
            cleanup();
        }
        // The layer is shown at once, without waiting for the delay, because children of a hidden
        // node are not drawn and their fades would go unseen.
        setVisible(true);
    } else if (stopFirst) {
        cleanup();
    }
    // Hidden nodes are shown only `depth` levels down.
    const bool passedEvenIfHidden = depth > 0 && evenIfHidden;
    for (eng::Object* object : getChildren()->snapshot()) {
        auto* node = static_cast<eng::Node*>(object);
        if (TZBase* child = convertToTZBase(node)) {
            child->runActionFadeIn(duration, delay, passedEvenIfHidden, depth - 1, stopFirst);
            continue;
        }
        // Toolkit children make this test themselves; for plain nodes the layer has to make it.
        if (!node->isVisible() && !passedEvenIfHidden) {
            continue;
        }
        if (stopFirst) {
            node->cleanup();
        }
        std::vector<eng::FiniteTimeAction*> steps;
        if (delay > 0) {
            steps.push_back(eng::DelayTime::create(delay));
        }
        steps.push_back(eng::Show::create());
        steps.push_back(eng::FadeIn::create(duration));
        node->runAction(eng::Sequence::create(steps));
    }
}

void TZLayer::runActionFadeOut(float duration, float delay, bool hideAtEnd, int depth,
                               bool stopFirst) {
    if (!isVisible()) {
        return;
    }
    if (stopFirst) {
        cleanup();
    }
    // At depth 0 the toolkit children still fade out but are not told to hide.
    const bool passedHideAtEnd = depth > 0 && hideAtEnd;
    for (eng::Object* object : getChildren()->snapshot()) {
        auto* node = static_cast<eng::Node*>(object);
        if (TZBase* child = convertToTZBase(node)) {
            child->runActionFadeOut(duration, delay, passedHideAtEnd, depth - 1, stopFirst);
            continue;
        }
        if (!node->isVisible()) {
            continue;
        }
        if (stopFirst) {
            node->cleanup();
        }
        std::vector<eng::FiniteTimeAction*> steps;
        if (delay > 0) {
            steps.push_back(eng::DelayTime::create(delay));
        }
        steps.push_back(eng::FadeOut::create(duration));
        if (hideAtEnd) {
            steps.push_back(eng::Hide::create());
        }
        node->runAction(eng::Sequence::create(steps));
    }
    // The layer runs no fade that a Hide could follow, so it waits as long as the children take: a
    // delay of 0.2 s and a duration of 0.5 s hide it after 0.7 s.
    if (hideAtEnd) {
        runAction(eng::Sequence::createWithTwoActions(eng::DelayTime::create(duration + delay),
                                                      eng::Hide::create()));
    }
}
