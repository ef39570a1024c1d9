#pragma once
// The screen a scene number shows until its own scene is built: a full-screen colour that
// tells the numbers apart, the number as a label in the middle, and a click anywhere that
// switches to the next number (16 goes to 1). "Next" counts from the number the switcher was
// building (2 and 8 share the library's stand-in, and 8 goes on to 9), or from the stand-in's
// own number when no switch built it.

#include "engine/core/color.h"
#include "engine/render/layer_color.h"

namespace eng {
class Scene;
}

class StandInScene : public eng::LayerColor {
public:
    // A new engine scene whose only child is the stand-in of `number`.
    static eng::Scene* scene(int number);
    // Hues 22.5 degrees apart from red, at saturation 0.6 and value 0.85.
    static eng::Color3B colorFor(int number);

    using eng::LayerColor::init;
    bool init(int number);
    int getNumber() const { return m_number; }
    int getNextNumber() const { return m_nextNumber; }

    bool ccTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void ccTouchEnded(eng::Touch* touch, eng::Event* event) override;

private:
    int m_number = 0;
    int m_nextNumber = 0;
};
