#pragma once
// ImportPhoto: the picture import wizard, scene number 4 of the switcher.

namespace eng {
class Scene;
}

class ImportPhoto {
public:
    // Shows the stand-in screen of number 4 (its colour and number) until the scene is built.
    static eng::Scene* scene();
};
