// The scene's side of the eyedropper: a colour pad registered for the pick notifications with
// itself as the observer's object is hidden by the start and shown by the end, both posted
// without an object as the scene posts them; a post with no pad registered touches nothing.

#include "coloring/pads/my_pick_color.h"
#include "coloring/tests/coloring_scene_fixture.h"

#include "engine/core/selectors.h"
#include "engine/io/notification_center.h"
#include "engine/scene/node.h"

#include <gtest/gtest.h>

namespace {

using coloringtest::ColoringSceneTest;

class PickColorNotifications : public ColoringSceneTest {
protected:
    PickColorNotifications() : m_scene(new ColoringScene()), m_pad(eng::Node::create()) {
        m_pad->retain();
    }
    ~PickColorNotifications() override {
        eng::NotificationCenter::getInstance()->removeAllObservers(m_scene);
        m_pad->release();
        m_scene->release();
    }

    void registerPad() {
        auto* centre = eng::NotificationCenter::getInstance();
        centre->addObserver(m_scene,
                            callfuncO_selector(ColoringScene::onColorPadNotifiPickColorStart),
                            MyPickColor::kNotifiPickColorStart, m_pad);
        centre->addObserver(m_scene,
                            callfuncO_selector(ColoringScene::onColorPadNotifiPickColorEnd),
                            MyPickColor::kNotifiPickColorEnd, m_pad);
    }

    ColoringScene* m_scene;
    eng::Node* m_pad;
};

TEST_F(PickColorNotifications, StartHidesTheRegisteredPadAndEndShowsIt) {
    registerPad();
    auto* centre = eng::NotificationCenter::getInstance();
    centre->postNotification(MyPickColor::kNotifiPickColorStart);
    EXPECT_FALSE(m_pad->isVisible());
    centre->postNotification(MyPickColor::kNotifiPickColorEnd);
    EXPECT_TRUE(m_pad->isVisible());
}

TEST_F(PickColorNotifications, HandlersIgnoreANullObject) {
    m_scene->onColorPadNotifiPickColorStart(nullptr);
    m_scene->onColorPadNotifiPickColorEnd(nullptr);
    EXPECT_TRUE(m_pad->isVisible());
}

} // namespace
