#pragma once
// ColorMatchHome: the colour-match level screen, scene number 6 of the switcher.

namespace eng {
class Scene;
}

class ColorMatchHome {
public:
    // Shows the stand-in screen of number 6 (its colour and number) until the scene is built.
    static eng::Scene* scene();
};
