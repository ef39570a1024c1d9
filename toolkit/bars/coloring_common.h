#pragma once
// ColoringCommon: stateless helpers shared by the colouring screens. One turns a toolkit layer
// into a medium panel (size, scale, placement at a screen edge or the centre, a two-part
// 9-slice background and a top band to drag it by); the others build the main menu panel, a
// property-list layer whose buttons the owner finds by name.

#include <string>

class TZLayer;
class TZLayerPList;
class TZSprite;

class ColoringCommon {
public:
    static constexpr int kMediumTopTag = 98745;
    static constexpr int kMediumBottomTag = 98746;
    // The bottom part's height; the top part takes the rest.
    static constexpr int kMediumBottomHeight = 70;
    static constexpr float kMenuButtonScale = 0.5f;
    static constexpr int kMenuBottomRowOpacity = 200;

    ColoringCommon() = delete;

    // A negative rotation stands the panel on the right edge, a positive one on the left, 0 at
    // the bottom centre; not at an edge it sits in the window's centre. A touch above
    // height - band makes the panel move-able for that touch, one lower down does not. A second
    // call replaces the two backgrounds and the handler and leaves other children alone.
    static void setColorPadMediumLayerBg(TZLayer* layer, float rotation, bool atEdge, int width,
                                         int height, int band);
    // An empty menu panel with its 9-slice background; positioned by its centre.
    static TZLayerPList* createMenuLayerPlist(int width, int height, bool white);
    // A named button of "imgs/coloring/menu/" + file, tinted UI_COLOR when `white` matches the
    // theme, else its inverse; null (with a log line) when the image cannot be loaded.
    static TZSprite* addMenuButton(TZLayerPList* menu, const std::string& name,
                                   const std::string& file, int x, int y, float scale, bool white);
    static void addMenuSeparate(TZLayerPList* menu, int y, bool white);
    // Type 4: the animation editor's menu; 1 to 3: the colouring scene's by picture origin,
    // with their clear row; any other type has no clear row.
    static TZLayerPList* createMenuLayerPlist(int type, bool white);
};
