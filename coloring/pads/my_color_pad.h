#pragma once
// MyColorPad: the colouring screen's full colour picker, a modal dialog of seven tabs
// (Standard palettes, a Saturation and a Luminance table, an HSB field, RGB sliders with a hex
// entry, the favourites, and Pick Color, which hands over to the eyedropper). Its owner makes
// it once (create), adds it where it should show and opens it again and again with
// showColorPad(colour, callback); closing only hides it.
//
// The report rule: each opening calls its callback at most once, just before the dialog
// closes, with (new colour, pick requested). A block click reports the block's colour, Pick
// Color reports (new colour, true) even when nothing changed, an outside touch reports the new
// colour unless it still equals the old one; a close without a change and without a pick
// reports nothing. Starting the eyedropper after a pick report is the owner's part.
//
// Every control is a child of the content layer (705 x 820 design points, scaled by
// TO_SCALE_WIDTH, at the window's centre) and found by its tag below. The member headers
// included in the class body hold each tab's own members: the block list's tabs
// (my_color_pad_blocks.h), the HSB tab (my_color_pad_hsb.h) and the RGB tab
// (my_color_pad_rgb.h). Main thread.

#include "coloring/pads/my_color_pad_favorites.h"
#include "coloring/pads/my_color_pad_palettes.h"
#include "toolkit/dialogs/rq_modal_dialog.h"

#include "engine/core/color.h"
#include "engine/core/geometry.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace eng {
class Image;
class LabelTTF;
class LayerColor;
class RenderTexture;
class Sprite;
class SpriteBatchNode;
class Texture2D;
class Touch;
} // namespace eng

class MySlider;
class TZButton;
class TZLayer;
class TZSprite;
class TZVScrollLayer;

class MyColorPad : public RQModalDialog, public MyColorPadPalettes, public MyColorPadFavorites {
public:
    // (chosen colour, whether the user asked for the eyedropper).
    using Callback = std::function<void(const eng::Color3B&, bool)>;

    static constexpr float kContentWidth = 705;
    static constexpr float kContentHeight = 820;

    static constexpr int kTagTabBar = 209;
    static constexpr int kTagTabStandard = 210;
    static constexpr int kTagTabSaturation = 211;
    static constexpr int kTagTabLuminance = 212;
    static constexpr int kTagTabHSB = 213;
    static constexpr int kTagTabRGB = 214;
    static constexpr int kTagTabPickColor = 215;
    static constexpr int kTagTabFavorites = 216;
    static constexpr int kTagTabMarker = 217;
    static constexpr int kTagOldColor = 300;
    static constexpr int kTagNewColor = 301;
    static constexpr int kTagBlockList = 401;
    static constexpr int kTagBlockDot = 402;
    static constexpr int kTagSaturationSlider = 501;
    static constexpr int kTagLightnessSlider = 502;
    static constexpr int kTagHueSlider = 503;
    static constexpr int kTagHsbSaturationSlider = 504;
    static constexpr int kTagBrightnessSlider = 505;
    static constexpr int kTagHueBar = 506;
    static constexpr int kTagSquare = 507;
    static constexpr int kTagHueDot = 508;
    static constexpr int kTagSquareDot = 509;
    static constexpr int kTagRedSlider = 510;
    static constexpr int kTagGreenSlider = 511;
    static constexpr int kTagBlueSlider = 512;
    static constexpr int kTagMixing = 513;
    static constexpr int kTagRedDisc = 514;
    static constexpr int kTagGreenDisc = 515;
    static constexpr int kTagBlueDisc = 516;
    static constexpr int kTagHexBox = 517;
    static constexpr int kTagHexLabel = 518;
    // The text input of the hex box answers under the label's tag.
    static constexpr int kTagHexInput = 518;
    static constexpr int kTagAddFavorite = 519;
    static constexpr int kTagDeleteFavorite = 520;
    // The clear button, and the tag of its question.
    static constexpr int kTagClearFavorites = 521;
    static constexpr int kTagTopPanel = 600;
    static constexpr int kTagBottomPanel = 601;

    // Bottom panel heights: the HSB and RGB tabs need room for three sliders.
    static constexpr float kToolsHeightSliders = 250;
    static constexpr float kToolsHeight = 155;
    // Where the two colour boxes meet after every tab switch.
    static constexpr float kBoxesX = 65;
    static constexpr float kBoxesY = 110;
    static constexpr float kSliderX = 392.5f;

    static constexpr const char* kTabMarkerImage = "imgs/coloring/color/colorpadTabSelected.png";
    static constexpr const char* kDotImage = "imgs/coloring/selecteddot.png";
    static constexpr const char* kArrowImage = "imgs/coloring/color/down.png";
    static constexpr const char* kTabImage = "nil.png";

    // A new dialog, initialised; null when init fails.
    static MyColorPad* create();

    MyColorPad();
    ~MyColorPad() override;

    // Builds the content, makes the dialog modal around it and closes it on outside touches.
    using RQModalDialog::init;
    bool init() override;

    // Stores the callback, puts the colour in both boxes, opens the remembered tab and shows
    // the dialog at once.
    void showColorPad(const eng::Color3B& color, const Callback& callback);
    // The report rule (see above), then the dialog closes without being removed.
    void closeColorPad(bool pick);
    void onColorPadClickOutside(RQModalDialog* dialog, eng::Touch* touch);

    eng::Color3B getOldColor() const;
    eng::Color3B getNewColor() const;
    void setNewColor(const eng::Color3B& color);
    // Both boxes meet at the point: the old one to its left, the new one to its right.
    void setOldNewColorControlPos(const eng::Point& point);

    // The tab bar's click: Pick Color closes with a pick; any other tab is shown.
    void onTabClick(eng::Node* node, eng::Touch* touch);
    // Shows the tab of that tag as a click on it would, Pick Color excepted.
    void showTab(int tag);
    int getCurrentTab() const { return m_currentTab; }
    bool isOpen() const { return m_open; }

    // The answers of the platform's dialogs: the hex input (518) and the clear question (521).
    void onActionCallback(int tag, const char* answer);

    // A slider of the dialog frame under `tag`: the dialog slider images, the integer range,
    // set silently to `value`, scaled by scale x 0.5, its value on the thumb, "caption:" to its
    // left and, with arrows, two buttons that step it by `step` with notification.
    MySlider* createSlider(int tag, const std::string& caption, int minValue, int maxValue,
                           int value, float x, float y, float scale, bool arrows, int step);

    TZLayer* getContentLayer() const { return m_content; }
    // The control of that tag under the content layer, or null.
    eng::Node* getControl(int tag) const;
    MySlider* getSlider(int tag) const;

    // The text of the user's language: English, Chinese or Japanese.
    static std::string localized(const char* english, const char* chinese, const char* japanese);

#include "coloring/pads/my_color_pad_blocks.h"
#include "coloring/pads/my_color_pad_hsb.h"
#include "coloring/pads/my_color_pad_rgb.h"

private:
    void initContent();
    void initTabBar();
    void moveTabMarker(int tag);
    // Every tab starts here: the list, the dot and the tab controls hidden, the table value
    // forgotten, the base colour from the new-colour box, the boxes at (65, 110).
    void resetAllTabControls();
    // The two background panels, the bottom one `height` high; kept when it already is.
    void setColorPadToolsHeight(float height);
    eng::LayerColor* colorBox(int tag) const;
    void setControlVisible(int tag, bool visible);

    TZLayer* m_content = nullptr;
    Callback m_callback;
    int m_currentTab = kTagTabHSB;
    bool m_open = false;
    // The slider value the block colours were last computed for, or the hue the square was
    // last painted for; -1 after every tab switch.
    float m_lastTableValue = -1;
    eng::Color3B m_baseColor{0, 0, 0};
    float m_toolsHeight = 0;
};
