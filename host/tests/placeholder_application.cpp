/*
 * Builds one scene out of colour layers, generated pictures and labels, and logs the touches and
 * back key that reach it. At launch the application sets the design size and the frame interval
 * and then hands the scene to the director. The scene signs up for touches and keys when it is
 * entered and signs off when it is left. The host tests search for the log lines word for word and
 * read the background colour from a shot, so changing either means changing those tests.
 */
#include "host/tests/placeholder_application.h"

#include "engine/core/log.h"
#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"
#include "engine/input/touch_dispatcher.h"
#include "engine/render/layer_color.h"
#include "engine/render/sprite.h"
#include "engine/scene/action_interval.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/text/label_ttf.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace host {

namespace {

// One decimal place, as in "(300.0, 200.0)", hides the tiny rounding differences that converting a
// point to frame pixels and back can leave.
std::string describe(const eng::Point& p) {
    return eng::formatString("(%.1f, %.1f)", p.x, p.y);
}

using Shader = std::function<eng::Color4B(float u, float v)>;

// A straight-alpha RGBA image of `shader` sampled at the pixel centres (u, v in 0..1, v down).
eng::Texture2D* generatedTexture(const std::string& key, int width, int height, Shader shader) {
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // With a width of 64, u runs from 0.5 / 64 = 0.008 to 63.5 / 64 = 0.992, so a shader
            // never sees exactly 0 or 1. checker() depends on this to keep its cell numbers within
            // 0 to 7.
            const eng::Color4B c = shader((x + 0.5f) / width, (y + 0.5f) / height);
            // Rows follow each other without gaps, 4 bytes a pixel: x 2, y 1 in an image 64 wide
            // starts at byte (64 + 2) * 4 = 264.
            unsigned char* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    // The image is only needed to make the texture, so its reference is released on both paths. If
    // it cannot be initialised the result stays null, which the caller checks for.
    auto* image = new eng::Image();
    eng::Texture2D* texture = nullptr;
    if (image->initWithRawData(pixels.data(), width, height)) {
        texture = eng::TextureCache::getInstance()->addImage(image, key);
    }
    image->release();
    return texture;
}

// Rounds to the nearest step, so 0.5 gives 128. The clamp is needed because disc() passes values
// far outside 0 to 1, which would not fit in a byte.
uint8_t channel(float value) {
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
}

// A disc with a soft edge, yellow at the centre and orange at the rim.
eng::Color4B disc(float u, float v) {
    // r is 0 at the centre, 1 where the disc touches the image's sides and about 1.41 in the
    // corners. Alpha stays full up to r = 1 - 1/24 = 0.958 and then falls to 0 at r = 1, a soft
    // edge of about 2.7 pixels at a width of 128. Beyond that it is negative and clamped to 0.
    // Green falls from 217 to 89 on the way out.
    const float r = std::hypot(u - 0.5f, v - 0.5f) * 2;
    return {255, channel(0.85f - 0.5f * r), 0, channel((1 - r) * 24)};
}

// Four quadrants: red, green / blue, yellow.
eng::Color4B quadrants(float u, float v) {
    if (v < 0.5f) {
        return u < 0.5f ? eng::Color4B{220, 40, 40, 255} : eng::Color4B{40, 180, 60, 255};
    }
    return u < 0.5f ? eng::Color4B{40, 90, 220, 255} : eng::Color4B{250, 210, 30, 255};
}

// The hues from left to right.
eng::Color4B hues(float u, float) {
    // Each channel is the same curve over t from 0 to 6: full up to 1, falling to 0 at 2, flat
    // until 4, and full again from 5. The offsets shift it by a third for each channel. At u = 0
    // red has t 0, green 4 and blue 2, which gives pure red; at u = 1/3 only green is full.
    auto ramp = [u](float offset) {
        float t = std::fmod(u + offset, 1.0f) * 6;
        return channel(std::clamp(std::fabs(t - 3) - 1, 0.0f, 1.0f));
    };
    return {ramp(0), ramp(2 / 3.0f), ramp(1 / 3.0f), 255};
}

eng::Color4B checker(float u, float v) {
    // The image is cut into 8 by 8 cells, and a cell is dark when its column and row numbers add
    // up to an odd number, so the top left cell (0 + 0) is light.
    const bool dark = (static_cast<int>(u * 8) + static_cast<int>(v * 8)) % 2 != 0;
    return dark ? eng::Color4B{90, 90, 110, 255} : eng::Color4B{200, 200, 215, 255};
}

} // namespace

PlaceholderScene* PlaceholderScene::create() {
    return eng::create<PlaceholderScene>();
}

bool PlaceholderScene::init() {
    if (!eng::Scene::init()) {
        return false;
    }
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    // The negative orders keep the background and the band behind the sprites and labels, which
    // are added without an order of their own.
    addChild(eng::LayerColor::create({243, 243, 243, 255}), -2);
    eng::LayerColor* band = eng::LayerColor::create({34, 34, 34, 255}, win.width, 140);
    // Positions count from the bottom, so in a design 1024 high the band covers 884 to 1024.
    band->setPosition({0, win.height - 140});
    addChild(band, -1);
    if (eng::Director::getInstance()->getFrameRenderer()) {
        addSpritesAndLabels();
    }
    return true;
}

void PlaceholderScene::addSpritesAndLabels() {
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    struct Item {
        const char* key;
        int width, height;
        Shader shader;
        eng::Point position;
        float scale;
        bool spins;
    };
    // The checker is drawn 64 * 3 = 192 units high and so covers 154 to 346. The strip beneath it
    // has to stay plain, because the shot test reads a background pixel at a height of about 64.
    const Item items[] = {
        {"placeholder:checker", 64, 64, checker, {win.width / 2, 250}, 3, false},
        {"placeholder:hues", 256, 32, hues, {win.width / 2, 480}, 2.5f, false},
        {"placeholder:disc", 128, 128, disc, {win.width * 0.27f, 680}, 1.6f, false},
        {"placeholder:quadrants", 96, 96, quadrants, {win.width * 0.73f, 680}, 1.6f, true},
    };
    for (const Item& item : items) {
        eng::Texture2D* texture = generatedTexture(item.key, item.width, item.height, item.shader);
        eng::Sprite* sprite = texture ? eng::Sprite::createWithTexture(texture) : nullptr;
        // A picture that cannot be made is logged and left out, and the rest of the scene still
        // appears.
        if (!sprite) {
            eng::log("placeholder: no sprite for %s", item.key);
            continue;
        }
        sprite->setPosition(item.position);
        sprite->setScale(item.scale);
        addChild(sprite);
        if (item.spins) {
            // One turn in 4 seconds is 1.5 degrees a frame at 1/60 s, so what a shot shows depends
            // on the frame it is taken in.
            sprite->runAction(eng::RepeatForever::create(eng::RotateBy::create(4, 360)));
        }
    }
    // The default font on the band, and the CJK fallback below it.
    const struct {
        const char* text;
        float size;
        eng::Color3B color;
        eng::Point position;
    } labels[] = {
        {"Hueline", 56, {255, 255, 255}, {win.width / 2, win.height - 70}},
        {"加载中... ロード中...", 40, {34, 34, 34}, {win.width / 2, 830}},
    };
    for (const auto& item : labels) {
        eng::LabelTTF* label = eng::LabelTTF::create(item.text, "", item.size);
        if (!label) {
            eng::log("placeholder: no label for \"%s\"", item.text);
            continue;
        }
        label->setColor(item.color);
        label->setPosition(item.position);
        addChild(label);
    }
}

void PlaceholderScene::onEnter() {
    eng::Director* director = eng::Director::getInstance();
    // The last argument makes the scene swallow the touches it claims, so they go no further to
    // other delegates.
    director->getTouchDispatcher()->addTargetedDelegate(this, 0, true);
    director->getKeypadDispatcher()->addDelegate(this);
    eng::Scene::onEnter();
}

// Undoes both registrations of onEnter(). Without this the dispatchers would go on sending input
// to a scene that is no longer shown.
void PlaceholderScene::onExit() {
    eng::Director* director = eng::Director::getInstance();
    director->getTouchDispatcher()->removeDelegate(this);
    director->getKeypadDispatcher()->removeDelegate(this);
    eng::Scene::onExit();
}

bool PlaceholderScene::ccTouchBegan(eng::Touch* touch, eng::Event*) {
    eng::log("placeholder: touch %d began at %s", touch->getID(),
             describe(touch->getLocation()).c_str());
    // Claims the touch. A targeted delegate that returns false here is not told when the touch
    // ends, so the "ended at" line would be missing.
    return true;
}

void PlaceholderScene::ccTouchEnded(eng::Touch* touch, eng::Event*) {
    eng::log("placeholder: touch %d ended at %s", touch->getID(),
             describe(touch->getLocation()).c_str());
}

void PlaceholderScene::keyBackClicked() {
    eng::log("placeholder: back key");
}

bool PlaceholderApplication::applicationDidFinishLaunching() {
    eng::Director* director = eng::Director::getInstance();
    // Has to come before the scene is created, because its init() takes positions from the window
    // size. NO_BORDER fills the frame by the larger of the two scales and cuts off what sticks
    // out.
    director->getOpenGLView()->setDesignResolutionSize(768, 1024, eng::ResolutionPolicy::NO_BORDER);
    // The host tests' frame counts rest on this interval: a wait of 0.5 s is 30 frames.
    director->setAnimationInterval(1.0 / 60);
    PlaceholderScene* scene = PlaceholderScene::create();
    if (!scene) {
        return false;
    }
    director->runWithScene(scene);
    return true;
}

// Paired with applicationWillEnterForeground(): without the start there, the director would stay
// stopped after the return from the background.
void PlaceholderApplication::applicationDidEnterBackground() {
    eng::Director::getInstance()->stopAnimation();
}

void PlaceholderApplication::applicationWillEnterForeground() {
    eng::Director::getInstance()->startAnimation();
}

std::unique_ptr<eng::Application> createPlaceholderApplication() {
    return std::make_unique<PlaceholderApplication>();
}

} // namespace host
