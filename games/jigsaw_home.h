#pragma once
// JigsawHome: the jigsaw home screen, scene number 14 of the switcher.

namespace eng {
class Scene;
}

class JigsawHome {
public:
    // Shows the stand-in screen of number 14 (its colour and number) until the scene is built.
    static eng::Scene* scene();
};
