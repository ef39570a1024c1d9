// MyColorPad: the dialog frame (content, tab bar, colour boxes, backgrounds), opening and the
// report rule, the slider factory and the platform answers.
#include "coloring/pads/my_color_pad.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/utils/tz_utils.h"
#include "toolkit/lists/tz_v_scroll_layer.h"
#include "toolkit/nodes/tz_button.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/core/log.h"
#include "engine/gl/texture2d.h"
#include "engine/image/image.h"
#include "engine/render/layer.h"
#include "engine/render/layer_color.h"
#include "engine/render/scale9_sprite.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"
#include "engine/text/label_ttf.h"

#include <cmath>

namespace {

// One tab: the tag that identifies it in clicks and for the marker, and its title in three
// languages.
struct TabText {
    int tag;
    const char* english;
    const char* chinese;
    const char* japanese;
};

// Left to right.
const TabText kTabs[] = {
    {MyColorPad::kTagTabStandard, "Standard", "基本色", "標準色"},
    {MyColorPad::kTagTabSaturation, "Saturation", "饱和度", "彩度"},
    {MyColorPad::kTagTabLuminance, "Luminance", "亮度", "明度"},
    {MyColorPad::kTagTabHSB, "HSB", "HSB", "HSB"},
    {MyColorPad::kTagTabRGB, "RGB", "RGB", "RGB"},
    {MyColorPad::kTagTabFavorites, "Favorites", "收藏", "お気に入り"},
    {MyColorPad::kTagTabPickColor, "Pick Color", "取色", "ピックカラー"},
};

constexpr float kTabFontSize = 40;
// Titles are set at font size 40 and shown at half of it, so a width measured on a label has to be
// multiplied by this.
constexpr float kTabScale = 0.5f;
constexpr int kTabTouchPriority = -128;
constexpr float kTabBarY = 35;
constexpr float kTabBarHeight = 100;
constexpr float kTabMarkerY = -7;
constexpr float kTabBarSideMargin = 12;
constexpr float kBoxSize = 50;
constexpr uint8_t kMaskOpacity = RQModalDialog::kDefaultMaskOpacity;
constexpr int kShowAtOnce = 11;

const eng::Rect kTopCapInsets(8, 17, 14, 8);
const eng::Rect kBottomCapInsets(4, 1, 22, 3);

constexpr float kSliderCaptionFontSize = 40;
constexpr float kSliderCaptionX = -35;
constexpr float kSliderValueFontSize = 10;
constexpr float kArrowScale = 0.8f;
constexpr float kArrowLeftX = 50;
constexpr float kArrowRightX = 110;
constexpr int kControlTouchPriority = -128;

// Space between one title's end and the next one's start, before the whole bar is shrunk.
float tabGap() {
    return s_isChina ? 48.0f : s_isJap ? 30.0f : 25.0f;
}

float tabTouchMargin() {
    return s_isChina ? 28.0f : s_isJap ? 18.0f : 15.0f;
}

// Returns null after logging when the image cannot be loaded; the caller then leaves that part
// out.
eng::Scale9Sprite* panel(const std::string& file, const eng::Rect& insets, const eng::Size& size) {
    eng::Scale9Sprite* part = eng::Scale9Sprite::create(file, insets, size);
    if (!part) {
        eng::log("MyColorPad: panel image %s missing", file.c_str());
    }
    return part;
}

} // namespace

MyColorPad* MyColorPad::create() {
    return eng::create<MyColorPad>();
}

MyColorPad::MyColorPad() = default;

// These raw pointers hold references of their own, which are given back here.
MyColorPad::~MyColorPad() {
    eng::safeRelease(m_squareImage);
    eng::safeRelease(m_squareTexture);
    for (eng::Sprite*& disc : m_discs) {
        eng::safeRelease(disc);
    }
}

// s_isChina is tested first, so it wins if both flags are set; with neither set the text is
// English.
std::string MyColorPad::localized(const char* english, const char* chinese, const char* japanese) {
    return s_isChina ? chinese : s_isJap ? japanese : english;
}

// The content must exist and hold its controls before the base dialog is initialised around it.
bool MyColorPad::init() {
    m_content = TZLayer::create();
    if (!m_content) {
        return false;
    }
    initContent();
    if (!RQModalDialog::init(m_content)) {
        return false;
    }
    setMaskOpacity(kMaskOpacity);
    setOnClickOutside(this, rqoutside_selector(MyColorPad::onColorPadClickOutside));
    // The RGB tab's mixing picture is redrawn every frame while it shows.
    scheduleUpdate();
    return true;
}

void MyColorPad::initContent() {
    const eng::Size window = eng::Director::getInstance()->getWinSize();
    m_content->setContentSize(eng::Size(kContentWidth, kContentHeight));
    // The anchor has to count in positioning, or the centre of the content would not land on the
    // centre of the window.
    m_content->ignoreAnchorPointForPosition(false);
    m_content->setAnchorPoint(eng::Point(0.5f, 0.5f));
    m_content->setScale(TO_SCALE_WIDTH);
    m_content->setPosition(window.width / 2, window.height / 2);
    m_content->setIncludeChildrenForRect(false);
    // What counts as inside the dialog is fixed to the panel's rectangle, whatever area its
    // children cover.
    m_content->setCustomizeTouchRect(eng::Rect(0, 0, kContentWidth, kContentHeight), true);

    // Both boxes stand at the same point: the old colour is anchored at its right edge and lies to
    // the left, the new one at its left edge and lies to the right. One position given to both
    // therefore keeps them side by side.
    const eng::Point anchors[] = {eng::Point(1, 0.5f), eng::Point(0, 0.5f)};
    const int tags[] = {kTagOldColor, kTagNewColor};
    for (int i = 0; i < 2; ++i) {
        eng::LayerColor* box = eng::LayerColor::create({0, 0, 0, 255}, kBoxSize, kBoxSize);
        box->ignoreAnchorPointForPosition(false);
        box->setAnchorPoint(anchors[i]);
        box->setPosition(kBoxesX, kBoxesY);
        m_content->addChild(box, 1, tags[i]);
    }
    initTabBar();
}

// Places the tabs from the measured width of their titles, so the font and the language decide the
// layout, then sizes and centres the bar on the result.
void MyColorPad::initTabBar() {
    eng::Layer* bar = eng::Layer::create();
    const float gap = tabGap();
    const float margin = tabTouchMargin();
    float x = 0;
    float end = 0;
    for (const TabText& text : kTabs) {
        TZButton* tab = TZButton::create(kTabImage);
        if (!tab) {
            // A tab that cannot be made leaves no hole, because x has not moved yet.
            continue;
        }
        tab->setTitle(localized(text.english, text.chinese, text.japanese).c_str());
        tab->setTitleFontSize(kTabFontSize);
        tab->setTitleColor(UI_COLOR);
        eng::LabelTTF* title = tab->getTitleControl();
        title->setAnchorPoint(eng::Point(0, 0));
        title->setPosition(0, 0);
        tab->setScale(kTabScale);
        tab->setAnchorPoint(eng::Point(0, 0));
        tab->setPosition(x, 0);
        tab->setTouchPriorityInfo(kTabTouchPriority, true, true, false, false, false);
        tab->setTouchAreaAsTitle(margin);
        tab->setOnClick([this](eng::Node* node, eng::Touch* touch) { onTabClick(node, touch); });
        bar->addChild(tab, 0, text.tag);
        // With a gap of 25, a title 200 wide at x 0 ends at 200 * 0.5 = 100 and the next tab
        // starts at 125. The bar's width is taken from end, not x, so no trailing gap pushes the
        // titles off centre.
        end = x + title->getContentSize().width * kTabScale;
        x = std::floor(end + gap);
    }
    bar->ignoreAnchorPointForPosition(false);
    bar->setContentSize(eng::Size(end, kTabBarHeight));
    bar->setAnchorPoint(eng::Point(0.5f, 0));
    bar->setPosition(kContentWidth / 2, kTabBarY);
    // Titles wider than the dialog (a wide font, a long translation) shrink to fit it.
    const float room = kContentWidth - 2 * kTabBarSideMargin;
    // A bar that fits keeps its scale; it is never enlarged.
    if (end > room) {
        bar->setScale(room / end);
    }
    m_content->addChild(bar, 1, kTagTabBar);

    if (eng::Sprite* marker = eng::Sprite::create(kTabMarkerImage)) {
        marker->setAnchorPoint(eng::Point(0.5f, 1));
        marker->setColor(UI_COLOR);
        // The x is provisional: showTab moves the marker under the current tab before the dialog
        // is shown.
        marker->setPosition(0, kTabMarkerY);
        bar->addChild(marker, 0, kTagTabMarker);
    } else {
        eng::log("MyColorPad: tab marker %s missing", kTabMarkerImage);
    }
}

// Leaves the marker where it is when the bar, the tab or the marker is missing.
void MyColorPad::moveTabMarker(int tag) {
    eng::Node* bar = getControl(kTagTabBar);
    auto* tab = bar ? dynamic_cast<TZButton*>(bar->getChildByTag(tag)) : nullptr;
    eng::Node* marker = bar ? bar->getChildByTag(kTagTabMarker) : nullptr;
    if (tab && marker) {
        marker->setPositionX(tab->boundingBoxTitle().getMidX());
    }
}

// Finds direct children of the content only; the tabs and their marker belong to the bar and must
// be looked up through it.
eng::Node* MyColorPad::getControl(int tag) const {
    return m_content ? m_content->getChildByTag(tag) : nullptr;
}

// Null when nothing has the tag or when the control is not a slider.
MySlider* MyColorPad::getSlider(int tag) const {
    return dynamic_cast<MySlider*>(getControl(tag));
}

// The tag must be that of one of the two boxes made in initContent: the cast is unchecked and the
// callers use the result without a null test.
eng::LayerColor* MyColorPad::colorBox(int tag) const {
    return static_cast<eng::LayerColor*>(getControl(tag));
}

void MyColorPad::setControlVisible(int tag, bool visible) {
    if (eng::Node* control = getControl(tag)) {
        control->setVisible(visible);
    }
}

eng::Color3B MyColorPad::getOldColor() const {
    return colorBox(kTagOldColor)->getColor();
}

eng::Color3B MyColorPad::getNewColor() const {
    return colorBox(kTagNewColor)->getColor();
}

void MyColorPad::setNewColor(const eng::Color3B& color) {
    colorBox(kTagNewColor)->setColor(color);
}

void MyColorPad::setOldNewColorControlPos(const eng::Point& point) {
    colorBox(kTagOldColor)->setPosition(point);
    colorBox(kTagNewColor)->setPosition(point);
}

// Old and new colour start equal, so closing without a choice reports nothing. The colours must be
// set before showTab, which takes the tab's base colour from the new one. The tab used last opens
// again, as m_currentTab is kept between openings.
void MyColorPad::showColorPad(const eng::Color3B& color, const Callback& callback) {
    m_callback = callback;
    colorBox(kTagOldColor)->setColor(color);
    setNewColor(color);
    m_open = true;
    showTab(m_currentTab);
    show(kShowAtOnce);
}

void MyColorPad::closeColorPad(bool pick) {
    if (!m_open) {
        return;
    }
    // Lowered before the callback runs, so a request to close made from inside it returns at once
    // instead of reporting twice.
    m_open = false;
    const eng::Color3B chosen = getNewColor();
    // A pick is reported even with an unchanged colour, as the caller has to learn of it. A plain
    // close reports only a difference: opened with red and closed with red, the callback is not
    // called.
    if (pick || !(chosen == getOldColor())) {
        // A copy: the callback may open the pad again with another one.
        const Callback callback = m_callback;
        if (callback) {
            callback(chosen, pick);
        }
    }
    close(false);
}

void MyColorPad::onColorPadClickOutside(RQModalDialog* /*dialog*/, eng::Touch* /*touch*/) {
    closeColorPad(false);
}

void MyColorPad::onTabClick(eng::Node* node, eng::Touch* /*touch*/) {
    // This tab has no page of its own: it closes the pad and reports the request through the
    // callback's second argument.
    if (node->getTag() == kTagTabPickColor) {
        closeColorPad(true);
        return;
    }
    showTab(node->getTag());
}

// Switches pages in a fixed order: everything is hidden and reset first, then the panels get their
// height, and only then does the page show its own controls. Resetting later would hide them
// again.
void MyColorPad::showTab(int tag) {
    if (tag == kTagTabPickColor) {
        // Keeps the pick tab out of m_currentTab, so the pad never reopens on a tab without a
        // page.
        return;
    }
    moveTabMarker(tag);
    m_currentTab = tag;
    resetAllTabControls();
    const bool sliders = tag == kTagTabHSB || tag == kTagTabRGB;
    setColorPadToolsHeight(sliders ? kToolsHeightSliders : kToolsHeight);
    switch (tag) {
    case kTagTabStandard:
        showTabNormalColors();
        break;
    case kTagTabSaturation:
        showTabSaturation();
        break;
    case kTagTabLuminance:
        showTabBrightness();
        break;
    case kTagTabHSB:
        showTabHSB();
        break;
    case kTagTabRGB:
        showTabRGB();
        break;
    case kTagTabFavorites:
        showTabFavorites();
        break;
    default:
        // The controls are already hidden here, so an unknown tag leaves an empty page.
        eng::log("MyColorPad: no tab %d", tag);
        break;
    }
}

// Brings the pad to the blank state each page builds on. A page must show what it needs
// afterwards, as nothing stays visible from the page before.
void MyColorPad::resetAllTabControls() {
    if (m_blockList) {
        // Undoes a shorter length a page may have set.
        setBlockListContentLength(kFullBlockHeight);
        m_blockList->setVisible(false);
    }
    hideBlockDot();
    m_lastTableValue = -1;
    // The next tab starts from the colour chosen so far, so a choice carries over when the user
    // switches tabs.
    m_baseColor = getNewColor();
    setOldNewColorControlPos(eng::Point(kBoxesX, kBoxesY));
    // Hiding goes by ranges of tags, and setControlVisible skips tags without a control. A new
    // page control needs a tag inside one of these ranges or a line of its own here, or it stays
    // visible on every tab.
    for (int tag = kTagSaturationSlider; tag <= kTagSquare; ++tag) {
        setControlVisible(tag, false);
    }
    for (int tag = kTagRedSlider; tag <= kTagMixing; ++tag) {
        setControlVisible(tag, false);
    }
    setControlVisible(kTagHexBox, false);
    for (int tag = kTagAddFavorite; tag <= kTagClearFavorites; ++tag) {
        setControlVisible(tag, false);
    }
}

void MyColorPad::setColorPadToolsHeight(float height) {
    // The panels are rebuilt only for a new height. The test for the bottom panel makes the first
    // call build them even if the height already matches.
    if (m_toolsHeight == height && getControl(kTagBottomPanel)) {
        return;
    }
    m_toolsHeight = height;
    m_content->removeChildByTag(kTagTopPanel, true);
    m_content->removeChildByTag(kTagBottomPanel, true);
    if (eng::Scale9Sprite* top = panel(Common::getDialogTopFileName(), kTopCapInsets,
                                       eng::Size(kContentWidth, kContentHeight - height))) {
        top->setAnchorPoint(eng::Point(0, 1));
        // The top part is kContentHeight - height tall and hangs from kContentHeight - 1, so its
        // lower edge lies at height - 1: it overlaps the bottom part by one unit and leaves no
        // gap.
        top->setPosition(0, kContentHeight - 1);
        m_content->addChild(top, -1, kTagTopPanel);
    }
    if (eng::Scale9Sprite* bottom = panel(Common::getDialogBottomFileName(), kBottomCapInsets,
                                          eng::Size(kContentWidth, height))) {
        bottom->setAnchorPoint(eng::Point(0, 0));
        bottom->setPosition(0, 0);
        m_content->addChild(bottom, -1, kTagBottomPanel);
    }
}

// Makes a slider with an optional caption and an optional pair of step arrows and adds it to the
// content under the tag. Returns null, with nothing added, when the slider cannot be made.
MySlider* MyColorPad::createSlider(int tag, const std::string& caption, int minValue, int maxValue,
                                   int value, float x, float y, float scale, bool arrows,
                                   int step) {
    MySlider* slider = MySlider::create(
        Common::getDialogSliderFileName().c_str(), Common::getDialogSliderLightFileName().c_str(),
        Common::getDialogSliderButtonFileName().c_str(), nullptr, minValue, maxValue);
    if (!slider) {
        eng::log("MyColorPad: slider %d cannot be made", tag);
        return nullptr;
    }
    slider->setValue(static_cast<float>(value), false);
    slider->setScale(scale * 0.5f);
    slider->setPosition(x, y);
    slider->showValueOnSliderButton(static_cast<int>(kSliderValueFontSize * s_retinaScale),
                                    2 / s_retinaScale, eng::Color3B{0, 0, 0});
    // The caption and arrows are children of the slider, so they are placed in its unscaled size
    // and shrink along with it.
    const eng::Size size = slider->getContentSize();
    if (!caption.empty()) {
        eng::LabelTTF* label = eng::LabelTTF::create(caption + ":", "", kSliderCaptionFontSize);
        label->setColor(UI_COLOR);
        // Anchored at its right edge, so a longer caption grows away from the slider and not into
        // it.
        label->setAnchorPoint(eng::Point(1, 0.5f));
        label->setPosition(kSliderCaptionX, size.height / 2);
        slider->addChild(label);
    }
    if (arrows) {
        const float xs[] = {size.width + kArrowLeftX, size.width + kArrowRightX};
        const float rotations[] = {90, -90};
        // Matches the order of xs and rotations: the nearer arrow lowers the value, the farther
        // one raises it.
        const int steps[] = {-step, step};
        for (int i = 0; i < 2; ++i) {
            TZButton* arrow = TZButton::create(kArrowImage);
            if (!arrow) {
                eng::log("MyColorPad: arrow image %s missing", kArrowImage);
                break;
            }
            arrow->setColor(UI_COLOR);
            // Dividing cancels the scale inherited from the slider, which must be set before this.
            // At scale 1 the slider has 0.5, the arrow gets 0.8 / 0.5 = 1.6 and appears at 1.6 *
            // 0.5 = 0.8, the same for every slider.
            arrow->setScale(kArrowScale / slider->getScale());
            arrow->setRotation(rotations[i]);
            arrow->setPosition(xs[i], size.height / 2);
            arrow->setTouchPriorityInfo(kControlTouchPriority, true, true, false, false, false);
            const int delta = steps[i];
            // The plain slider pointer stays valid because the arrow is the slider's child. The
            // step is copied, as the array is gone when the click comes.
            arrow->setOnClick([slider, delta](eng::Node*, eng::Touch*) {
                slider->setValue(static_cast<float>(slider->getValue() + delta), true);
            });
            slider->addChild(arrow);
        }
    }
    // The tag is how getSlider and resetAllTabControls find the slider later.
    m_content->addChild(slider, 0, tag);
    return slider;
}

// Routes a dialog's answer by the tag of the control that asked; other tags are ignored. A hex
// answer is passed on as it comes, null included.
void MyColorPad::onActionCallback(int tag, const char* answer) {
    if (tag == kTagHexInput) {
        answerHexInput(answer);
    } else if (tag == kTagClearFavorites) {
        // Favourites are cleared only on an answer starting with a capital Y; null, an empty
        // string or any other text keeps them.
        if (answer && answer[0] == 'Y') {
            clearFavoritesColor();
            // The list is redrawn only while its tab is the current one, since the other tabs keep
            // it hidden.
            if (m_currentTab == kTagTabFavorites) {
                refreshFavorites();
            }
        }
    }
}
