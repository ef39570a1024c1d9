#pragma once
// SelectImage: the picture library (numbers 2 and 8), scene number 2 of the switcher.

namespace eng {
class Scene;
}

class SelectImage {
public:
    // Shows the stand-in screen of number 2 (its colour and number) until the scene is built.
    static eng::Scene* scene();
};
