/*
 * Shows a short text on a tinted plate above the bottom toolbar and lets it remove itself when its
 * time is up. The two-argument call fills in the usual look and passes on to the full one, which
 * places the plate, fits the label into it and starts their actions. A tag derived from the row is
 * how a later tip finds the one it replaces.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"

#include "engine/core/log.h"
#include "engine/render/sprite.h"
#include "engine/scene/action_ease.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"
#include "engine/text/label_ttf.h"

#include <cmath>

namespace {

constexpr float kPlateScale = 0.5f;
constexpr float kFontSize = 36;
constexpr float kTextMargin = 25;
constexpr float kRiseSeconds = 0.3f;
constexpr float kReturnSeconds = 0.2f;
constexpr float kUsualSeconds = 1.5f;

} // namespace

void ColoringScene::showTipInfo(const char* text, float row) {
    showTipInfo(text, row, eng::kBlack3B, eng::kWhite3B, -1, kUsualSeconds, true);
}

void ColoringScene::showTipInfo(const char* text, float row, const eng::Color3B& textColour,
                                const eng::Color3B& plateColour, int z, float seconds,
                                bool animate) {
    if (isReplaying || !text || !*text) {
        return;
    }
    // With z -1 an existing slider raises the tip: at a TO_SCALE_WIDTH of 1, row 1 becomes 1.5,
    // half a row higher. Any other z keeps the row as given.
    if (z == -1) {
        z = 99;
        if (mandalaSlider || paintCopyOpacitySlider) {
            row += 0.5f + (1 - TO_SCALE_WIDTH);
        }
    }
    eng::Sprite* plate = eng::Sprite::create(kTipPlateFile);
    if (!plate) {
        eng::log("showTipInfo: cannot load %s", kTipPlateFile);
        return;
    }
    plate->setScale(TO_SCALE_WIDTH_IF_LT_I5 * kPlateScale);
    plate->setColor(plateColour);
    // The row pitch, measured after setScale: a height of 50 gives 60, so row 3 sits 120 above row
    // 1.
    const float m = std::trunc(plate->boundingBox().size.height + 10);
    const eng::Point target{winSize.width / 2, getBottomToolbarSavedY() + 320 * TO_SCALE_WIDTH +
                                                   std::trunc(m * (row - 1))};
    const eng::Point start{target.x, target.y - 2 * m};
    plate->setPosition(start);
    // Truncation gives rows 1 and 1.5 the same tag, 4751. The old tip must go before the new plate
    // takes that tag.
    const int tag = static_cast<int>(std::trunc(row + kTipTagBase));
    removeChildByTag(tag);
    addChild(plate, z, tag);

    const eng::Size plateSize = plate->getContentSize();
    if (eng::LabelTTF* label = eng::LabelTTF::create(text, "", kFontSize)) {
        label->setColor(textColour);
        label->setPosition({plateSize.width / 2, plateSize.height / 2});
        const float width = label->getContentSize().width;
        if (width > plateSize.width - kTextMargin) {
            // A label 400 wide on a plate 300 wide must fit into 275, so its font size becomes 275
            // / 400 * 36 = 24.75.
            label->setFontSize((plateSize.width - kTextMargin) / width * kFontSize);
        }
        plate->addChild(label);
        label->runAction(eng::Sequence::create({eng::FadeIn::create(kRiseSeconds),
                                                eng::DelayTime::create(seconds),
                                                eng::FadeOut::create(kReturnSeconds)}));
    }
    // Without `animate` the moves take no time, but the fades keep their 0.3 and 0.2 seconds.
    const float rise = animate ? kRiseSeconds : 0;
    const float fall = animate ? kReturnSeconds : 0;
    plate->runAction(eng::Sequence::create(
        {eng::Spawn::createWithTwoActions(
             eng::EaseBackOut::create(eng::MoveTo::create(rise, target)),
             eng::FadeIn::create(kRiseSeconds)),
         eng::DelayTime::create(seconds),
         eng::Spawn::createWithTwoActions(eng::MoveTo::create(fall, animate ? start : target),
                                          eng::FadeOut::create(kReturnSeconds)),
         eng::RemoveSelf::create()}));
}
