#pragma once
// AnimEdit: the animation editor, scene number 11 of the switcher.

namespace eng {
class Scene;
}

class AnimEdit {
public:
    // Shows the stand-in screen of number 11 (its colour and number) until the scene is built.
    static eng::Scene* scene();
};
