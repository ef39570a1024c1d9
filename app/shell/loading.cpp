/*
 * Switches scenes in two fades with a small loading screen in between. gotoScene stores the target
 * number and fades to a new loading layer; when that fade ends, a short delay leads to
 * showNextScene, which clears caches, builds the target and fades to it. The target and the fade
 * colour are static and shared by all switches, so a number stored by a later gotoScene before the
 * build replaces the earlier one.
 */
#include "app/shell/loading.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/shell/app_hooks.h"
#include "app/shell/scene_registry.h"
#include "app/utils/tz_actions.h"
#include "app/utils/tz_utils.h"

#include "engine/core/log.h"
#include "engine/render/layer_color.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/render/transition_fade.h"
#include "engine/scene/action_interval.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/text/label_ttf.h"

int Loading::s_nextSceneNo = 0;
eng::Color3B Loading::s_sceneFadeColor = eng::kBlack3B;

eng::Scene* Loading::scene() {
    eng::Scene* scene = eng::Scene::create();
    if (Loading* layer = eng::create<Loading>()) {
        scene->addChild(layer);
    }
    return scene;
}

// A caller that wants another fade colour has to set s_sceneFadeColor before this call, and again
// for each switch.
void Loading::gotoScene(int number) {
    if (!SceneRegistry::isSceneNumber(number)) {
        eng::log("gotoScene: unknown scene %d", number);
        return;
    }
    s_nextSceneNo = number;
    eng::Director::getInstance()->replaceScene(
        eng::TransitionFade::create(kFadeSeconds, Loading::scene(), s_sceneFadeColor));
}

Loading::~Loading() = default;

bool Loading::init() {
    if (!eng::Layer::init()) {
        return false;
    }
    eng::Director* director = eng::Director::getInstance();
    const eng::Size win = director->getWinSize();
    const eng::Point origin = director->getVisibleOrigin();
    const eng::Rect inset = TZUtils::getSafeAreaInset();
    const eng::Color3B fade = s_sceneFadeColor;
    addChild(eng::LayerColor::create({fade.r, fade.g, fade.b, 255}));

    const char* text = s_isChina ? "加载中..." : s_isJap ? "ロード中..." : "Loading...";
    // In HD the text is rendered at twice the font size and shown at half the scale, so it keeps
    // its size on screen but has finer detail.
    if (eng::LabelTTF* label = eng::LabelTTF::create(text, "", s_isRetinaDevice ? 40 : 20)) {
        label->setScale((s_isRetinaDevice ? 0.5f : 1.0f) * TO_SCALE_WIDTH_IF_LT_I5);
        // The inverse of the background keeps the text readable on the usual colours: white on
        // black, black on white.
        label->setColor({static_cast<uint8_t>(255 - fade.r), static_cast<uint8_t>(255 - fade.g),
                         static_cast<uint8_t>(255 - fade.b)});
        label->setAnchorPoint({1, 0});
        // Anchored at its lower right corner. With 576 of 768 units visible the origin is at x =
        // 96, so the label ends at 768 - 96 - 10 = 662, ten units inside the visible edge at 672.
        label->setPosition({win.width - origin.x - 10, origin.y + inset.origin.y + 10});
        addChild(label, 1);
    }
    return true;
}

void Loading::onEnterTransitionDidFinish() {
    eng::Layer::onEnterTransitionDidFinish();
    if (s_nextSceneNo == 3 || s_nextSceneNo == 15) {
        Common::showChartBoost(false, false, 0);
    }
    TZUtils::callaction_void(kActionSwitchBegins, "");
    // The build blocks the main thread, so the delay leaves time for the loading screen to be
    // drawn. The action runs on this layer, which is what keeps the captured `this` valid.
    runAction(eng::Sequence::createWithTwoActions(eng::DelayTime::create(kCleanUpDelay),
                                                  CallLambda::create([this] { showNextScene(); })));
}

void Loading::onExit() {
    eng::Layer::onExit();
}

void Loading::showNextScene() {
    // Sprite frames hold references to their textures, so the unused ones go first and the purge
    // after them can free those textures too.
    eng::SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
    eng::Director* director = eng::Director::getInstance();
    director->purgeCachedData();
    TZUtils::releaseLastScreenShot();
    AppHooks::clearModalDialogs();

    eng::Scene* target = SceneRegistry::build(s_nextSceneNo);
    if (!target) {
        eng::log("gotoScene: scene %d was not built, showing scene %d instead", s_nextSceneNo,
                 SceneRegistry::kFirstScene);
        target = SceneRegistry::build(SceneRegistry::kFirstScene);
    }
    if (!target) {
        eng::log("gotoScene: scene %d was not built either, staying on the loading screen",
                 SceneRegistry::kFirstScene);
        return;
    }
    eng::TransitionFade* fade = eng::TransitionFade::create(kFadeSeconds, target, s_sceneFadeColor);
    // Reset only after the fade has been given the old colour. The return above, taken when no
    // scene could be built, leaves the colour unchanged.
    s_sceneFadeColor = eng::kWhite3B;
    TZUtils::callaction_void(kActionSwitchEnds, "");
    director->replaceScene(fade);
}
