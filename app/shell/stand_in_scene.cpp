#include "app/shell/stand_in_scene.h"

#include "app/shell/loading.h"
#include "app/shell/scene_registry.h"

#include "engine/core/log.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/text/label_ttf.h"

#include <cmath>
#include <string>

eng::Scene* StandInScene::scene(int number) {
    eng::Scene* scene = eng::Scene::create();
    if (StandInScene* layer = eng::create<StandInScene>(number)) {
        scene->addChild(layer);
    }
    return scene;
}

eng::Color3B StandInScene::colorFor(int number) {
    // Number 2 has hue 22.5, sector 0.375 and x 0.19125, which gives (217, 135, 87). The modulo
    // lets number 17 repeat number 1's red.
    const float hue = static_cast<float>((number - 1) % 16) * 22.5f;
    const float value = 0.85f;
    const float saturation = 0.6f;
    const float chroma = value * saturation;
    const float sector = hue / 60.0f;
    const float x = chroma * (1 - std::fabs(std::fmod(sector, 2.0f) - 1));
    float r = 0, g = 0, b = 0;
    switch (static_cast<int>(sector)) {
    case 0:
        r = chroma, g = x;
        break;
    case 1:
        r = x, g = chroma;
        break;
    case 2:
        g = chroma, b = x;
        break;
    case 3:
        g = x, b = chroma;
        break;
    case 4:
        r = x, b = chroma;
        break;
    default:
        r = chroma, b = x;
        break;
    }
    const float m = value - chroma;
    auto channel = [m](float c) { return static_cast<uint8_t>(std::lround((c + m) * 255)); };
    return {channel(r), channel(g), channel(b)};
}

bool StandInScene::init(int number) {
    const eng::Color3B color = colorFor(number);
    if (!eng::LayerColor::initWithColor({color.r, color.g, color.b, 255})) {
        return false;
    }
    m_number = number;
    // With 8 pending and a layer made for 2, shown is 8 and the next number 9. A pending 0 is no
    // scene number, so the layer's own number counts.
    const int shown =
        SceneRegistry::isSceneNumber(Loading::s_nextSceneNo) ? Loading::s_nextSceneNo : number;
    m_nextNumber = shown % SceneRegistry::kLastScene + 1;
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    if (eng::LabelTTF* label = eng::LabelTTF::create(std::to_string(number), "", 160)) {
        label->setColor(eng::kWhite3B);
        label->setPosition({win.width / 2, win.height / 2});
        addChild(label);
    }
    setTouchMode(eng::Layer::ONE_BY_ONE);
    setTouchEnabled(true);
    return true;
}

bool StandInScene::ccTouchBegan(eng::Touch*, eng::Event*) {
    // Claiming the touch is what brings its end to ccTouchEnded.
    return true;
}

void StandInScene::ccTouchEnded(eng::Touch*, eng::Event*) {
    Loading::gotoScene(m_nextNumber);
}
