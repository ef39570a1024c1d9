#pragma once
// DownloadServerColoring: the gallery download, scene number 9 of the switcher.

namespace eng {
class Scene;
}

class DownloadServerColoring {
public:
    // The gallery item to download and its download type (0 colour, 1 replay, 2 animation,
    // 3 picture, 4 jigsaw), set before the switch to this scene.
    static int s_downloadImageId;
    static int s_downloadType;

    // Shows the stand-in screen of number 9 (its colour and number) until the scene is built.
    static eng::Scene* scene();
};
