#pragma once
// JigsawPrepare: the jigsaw preparation screen, scene number 16 of the switcher.

namespace eng {
class Scene;
}

class JigsawPrepare {
public:
    // Shows the stand-in screen of number 16 (its colour and number) until the scene is built.
    static eng::Scene* scene();
};
