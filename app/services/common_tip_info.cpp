// Common's tip bubble.

#include "app/base/app_globals.h"
#include "app/services/common.h"

#include "engine/core/log.h"
#include "engine/render/sprite.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"
#include "engine/scene/node.h"
#include "engine/text/label_ttf.h"

namespace {

constexpr const char* kTipBackground = "imgs/coloring/tipinfobg.png";
constexpr float kTipScale = 0.5f;
constexpr float kTipFontSize = 36;
constexpr float kFadeInSeconds = 0.3f;
constexpr float kFadeOutSeconds = 0.2f;

// The whole run lasts 0.3 + seconds + 0.2, so 2 seconds of display take 2.5 in total. The optional
// last step runs after the fade-out.
eng::FiniteTimeAction* fadeInStayFadeOut(float seconds, eng::FiniteTimeAction* last) {
    std::vector<eng::FiniteTimeAction*> steps = {eng::FadeIn::create(kFadeInSeconds),
                                                 eng::DelayTime::create(seconds),
                                                 eng::FadeOut::create(kFadeOutSeconds)};
    if (last) {
        steps.push_back(last);
    }
    return eng::Sequence::create(steps);
}

} // namespace

void Common::showTipInfo(eng::Node* node, const eng::Point& position, const std::string& text,
                         int zOrder, const eng::Color3B& textColor,
                         const eng::Color3B& backgroundColor, float seconds) {
    // Empty text returns before anything is removed, so it can't be used to clear a bubble that is
    // already showing.
    if (text.empty() || !node) {
        return;
    }
    // The bubble takes no touches, so a plain sprite serves.
    eng::Sprite* bubble = eng::Sprite::create(kTipBackground);
    if (!bubble) {
        eng::log("showTipInfo: cannot load %s", kTipBackground);
        return;
    }
    bubble->setScale(TO_SCALE_WIDTH_IF_LT_I5 * kTipScale);
    bubble->setColor(backgroundColor);
    bubble->setPosition(position);
    // The tag allows one bubble per node: the previous one goes before the new one is added. This
    // comes after the image check, so a failed load leaves the old bubble in place.
    node->removeChildByTag(kTagTipInfo, true);
    node->addChild(bubble, zOrder, kTagTipInfo);

    // The label is a child of the bubble and takes on its scale, so size 36 shows as 18 times the
    // screen factor. Without a label the empty bubble still appears and goes away.
    if (eng::LabelTTF* label = eng::LabelTTF::create(text, "", kTipFontSize)) {
        label->setColor(textColor);
        const eng::Size size = bubble->getContentSize();
        // The centre is taken from the unscaled content size, because child positions are in the
        // bubble's own coordinates.
        label->setPosition(eng::Point(size.width / 2, size.height / 2));
        bubble->addChild(label);
        label->runAction(fadeInStayFadeOut(seconds, nullptr));
    }
    // The label runs the same fade for itself. Removal is attached to the bubble alone, which
    // takes its label with it.
    bubble->runAction(fadeInStayFadeOut(seconds, eng::RemoveSelf::create(true)));
}
