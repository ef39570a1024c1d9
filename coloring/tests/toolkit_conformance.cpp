// What the colouring scene, its panels, its saving and the layers call of the node toolkit,
// each operation called with the arguments and result types they rely on, and the fields they
// set directly. Nothing here runs: it compiles and links into the colouring tests, so a toolkit
// operation that is renamed, removed or changes its types fails the build with its name.
// tests/conformance_check_test.py shows that it does.

#include "app/utils/tz_actions.h"
#include "coloring/tests/conformance_support.h"
#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/scene/node.h"
#include "toolkit/bars/coloring_common.h"
#include "toolkit/bars/rq_toolbar.h"
#include "toolkit/base/tz_base.h"
#include "toolkit/base/tz_move_event.h"
#include "toolkit/base/tz_toolkit_actions.h"
#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/lists/tz_h_scroll_layer.h"
#include "toolkit/lists/tz_scroll_item.h"
#include "toolkit/lists/tz_scroll_layer.h"
#include "toolkit/lists/tz_v_scroll_layer.h"
#include "toolkit/nodes/tz_button.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_layer_tile.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_fps_label.h"
#include "toolkit/widgets/my_slider.h"
#include "toolkit/widgets/my_switch.h"

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Target for the older style of callback, an object plus a member function. The three methods
// cover a plain notification, a veto that answers with a bool, and a click outside a dialog.
class Receiver : public eng::Object {
public:
    void onNode(eng::Node*, void*) {}
    bool onVeto(eng::Node*, void*) { return true; }
    void onOutside(RQModalDialog*, eng::Touch*) {}
};

} // namespace

// Kept outside the unnamed namespace so that it is emitted without a caller, which leaves its
// references for the linker to resolve. TZBase is received as a pointer and never created here, so
// the checks cover just what the base class itself offers.
void callNodeToolkitTouchServices(TZBase* base, eng::Node* node, eng::Touch* touch) {
    eng::Rect rect;
    eng::Point point;
    Receiver receiver;

    // These are public data members that the scene assigns directly, with no setter between.
    // Turning one into a private field with accessors would break every such assignment, and this
    // list shows which ones are in use.
    GLOBAL(bool, base->clickAble);
    GLOBAL(bool, base->moveAble);
    GLOBAL(bool, base->zoomAble);
    GLOBAL(bool, base->rotateAble);
    GLOBAL(bool, base->swallowTouches);
    GLOBAL(int, base->touchPriority);
    GLOBAL(bool, base->effectOnClick);
    GLOBAL(bool, base->pressedByColor);
    GLOBAL(uint8_t, base->pressedOpacity);
    GLOBAL(float, base->zoomScaleMin);
    GLOBAL(float, base->zoomScaleMax);
    GLOBAL(bool, base->anchorBetweenFingers);
    GLOBAL(bool, base->moveWhileZooming);
    GLOBAL(int, TZBase::globalMovingTouchId);
    CALL(base->setUserTag(1.5f));
    RESULT(float, base->getUserTag());
    CALL(base->setTouchPriorityInfo(-1, false, true, true, true, false));

    // The lambdas fix the parameter and result types of each handler. The two that return true
    // here, for touch-able-before and will-move-to, must return a bool; the others return nothing.
    CALL(base->setOnTouchAbleBefore([](eng::Node*, eng::Touch*) { return true; }));
    CALL(base->setOnTouchAble([](eng::Node*, eng::Touch*) {}));
    CALL(base->setOnClick([](eng::Node*, eng::Touch*) {}));
    CALL(base->setOnDblClick([](eng::Node*, eng::Touch*) {}));
    CALL(base->setOnWillMoveTo([](eng::Node*, TZMoveEvent*) { return true; }));
    CALL(base->setOnMoving([](eng::Node*, TZMoveEvent*) {}));
    CALL(base->setOnMoveEnded([](eng::Node*, TZMoveEvent*) {}));
    CALL(base->setOnTouchEnded([](eng::Node*, TZMoveEvent*) {}));
    CALL(base->setOnZoomRotationBegin([](eng::Node*, const eng::Point&, const eng::Point&) {}));
    CALL(base->setOnZoomRotation([](eng::Node*, const eng::Point&, const eng::Point&) {}));
    CALL(base->setOnZoomRotationEnded([](eng::Node*, const eng::Point&, const eng::Point&) {}));
    RESULT(const TZMoveHandler&, base->getOnMoving());
    // setOnClick and setOnTouchAbleBefore also have a form that takes a target and a selector. The
    // veto has its own selector macro because its method returns bool, so the two macros are not
    // interchangeable.
    CALL(base->setOnClick(&receiver, tzhandler_selector(Receiver::onNode)));
    CALL(base->setOnTouchAbleBefore(&receiver, tzveto_selector(Receiver::onVeto)));
    CALL(base->doEventZoomRotation(node, point, point));
    RESULT(bool, base->isMaybeClick());

    // Position, scale and rotation each have a save call and a typed getter. Position and scale
    // are restored with a float argument, while visible and enabled are restored with a bool. A
    // restore makes sense only after the matching save.
    CALL(base->saveCurrentPosition());
    RESULT(const eng::Point&, base->getSavedPosition());
    CALL(base->restoreSavedPosition(0.2f));
    CALL(base->saveCurrentScale());
    RESULT(float, base->getSavedScale());
    CALL(base->restoreSavedScale(0.2f));
    CALL(base->saveCurrentRotate());
    RESULT(float, base->getSavedRotate());
    CALL(base->saveCurrentVisible(true));
    CALL(base->restoreSavedVisible(true));
    CALL(base->setSavedVisible(false));
    CALL(base->saveCurrentEnabled(true));
    CALL(base->restoreSavedEnabled(true));

    CALL(base->setIsSelected(true, false));
    RESULT(bool, base->getIsSelected());
    CALL(base->setSelectedSpriteSuffix("_selected", nullptr, false));
    CALL(base->setNormalFileName("a.png"));
    CALL(base->setSelectedFileName("b.png"));

    // Overload resolution prefers an exact match, so true and 1 pick different functions where
    // both a bool and an int form exist. Changing the literal at a call site can therefore change
    // which function runs, without any error.
    CALL(base->setCustomizeTouchRect(rect, true));
    CALL(base->setCustomizeTouchRect(rect, 1));
    CALL(base->setCustomizeTouchRect(1.5f));
    CALL(base->cancelCustomizeTouchRect());
    CALL(base->setInvisibleTouchAble(true));
    CALL(base->noClickMoveEffect());

    CALL(base->runActionMoveOut(0.3f, point, 0.1f));
    CALL(base->runActionMoveIn(0.3f, point, 0.1f));
    CALL(base->runActionDelayRemove(0.5f));
    RESULT(TZBase*, TZBase::convertToTZBase(node));
    RESULT(bool, base->containsTouchLocation(touch));

    // The event is a plain local, so its default constructor and destructor must be accessible.
    TZMoveEvent event;
    RESULT(bool, event.isDragOutUp(1.0f, 40.0f, 60.0f));
}

void callNodeToolkitNodes(eng::Node* node, eng::Texture2D* texture, eng::Array* nodes) {
    eng::Rect rect;
    Receiver receiver;
    // An array of C strings does not carry its length into a function, so itemsSpriteWithFileArray
    // below also takes the count, 1. The vector version needs no count because the vector knows
    // its size.
    const char* files[] = {"a.png"};
    const std::vector<std::string> fileList{"a.png"};

    // Stored as a std::function so that create receives exactly that type and not the lambda's own
    // unnamed one.
    const std::function<void()> nothing = [] {};
    RESULT(CallLambda*, CallLambda::create(nothing));
    RESULT(TZActionSetEnabled*, TZActionSetEnabled::create(true, true));

    RESULT(TZLayerPList*, ColoringCommon::createMenuLayerPlist(1, true));
    // Objects that later calls need are kept in a typed pointer. This also checks the factory,
    // since the initialisation compiles only if the result converts to TZLayer*.
    TZLayer* layer = TZLayer::create();
    CALL(ColoringCommon::setColorPadMediumLayerBg(layer, 90, true, 400, 300, 40));
    RESULT(bool, layer->init());
    CALL(layer->setClipArea(rect, true));
    CALL(layer->setClipEnabled(true));
    RESULT(bool, layer->isClipAreaEnabled());
    RESULT(const eng::Rect&, layer->getClipArea());
    // The pointer is not to const, so whoever holds it can write through it without calling
    // setClipEnabled.
    RESULT(bool*, layer->getClipAreaEnabledPointor());
    RESULT(eng::Size, layer->getContentScaleSize());
    CALL(layer->setEnabled(false, true));

    RESULT(MyFPSLabel*, MyFPSLabel::create());
    MySlider* slider = MySlider::create("t.png", "l.png", "b.png", "%d", 1, 100);
    // The slider is set with a float but read back as an int, so a fraction such as 5.5 cannot
    // come back from getValue.
    CALL(slider->setValue(5.0f, true));
    RESULT(int, slider->getValue());
    CALL(slider->setMinMaxValue(1, 50));
    RESULT(int, slider->getMinValue());
    RESULT(int, slider->getMaxValue());
    // In a printf format %% stands for one percent sign, so "%d%%" shows the value 50 as "50%".
    CALL(slider->setLabelFormat("%d%%"));
    CALL(slider->showValueOnSliderButton(20, 0.5f, eng::Color3B{0, 0, 0}));
    RESULT(TZSprite*, slider->getSliderButton());
    CALL(slider->setRotation(90));
    // The slider takes a single flag, while setEnabled on the layer and the sprite is called with
    // two.
    CALL(slider->setEnabled(false));
    CALL(slider->setOnValueChanged([](eng::Node*, int) {}));
    CALL(slider->setOnValueChangedEnded([](eng::Node*, int) {}));
    CALL(slider->setOnButtonDblClick([](eng::Node*, int) {}));
    MySwitch* toggle = MySwitch::create(true, false);
    RESULT(bool, toggle->isSwitchOn());
    CALL(toggle->setOnValueChangedCallback([](eng::Node*, bool) {}));

    TZSprite* sprite = TZSprite::create("a.png");
    RESULT(TZSprite*, TZSprite::createWithTexture(texture));
    RESULT(TZSprite*, TZSprite::createWithSpriteFrameName("a.png"));
    RESULT(TZSprite*, TZSprite::spriteWithoutLoad("a.png"));
    // A bare literal would prefer a const char* parameter, or even a bool one, to std::string,
    // because those conversions are built in. Naming std::string makes sure the string form is the
    // one called.
    CALL(sprite->loadSpriteTexture(std::string("b.png"), false));
    CALL(sprite->unloadSpriteTexture());
    CALL(sprite->setSpriteFileName("c.png"));
    RESULT(const std::string&, sprite->getSpriteFileName());
    CALL(sprite->loadSpriteTextureAddSuffix("_", "selected", false));
    CALL(sprite->loadSpriteTextureRemoveSuffix("_", false));
    CALL(sprite->setEnabled(false, true));

    RQModalDialog* dialog = RQModalDialog::create(sprite);
    RESULT(bool, dialog->init(sprite));
    CALL(dialog->show(11));
    CALL(dialog->close(true));
    // The cast accepts onOutside only if its parameters are exactly those of
    // SEL_RQOutsideClickHandler, with the dialog first and the touch second.
    CALL(dialog->setOnClickOutside(&receiver,
                                   static_cast<SEL_RQOutsideClickHandler>(&Receiver::onOutside)));
    CALL(dialog->setOnClickOutsideAutoClose(true, false));
    CALL(dialog->setMaskShowTime(0.2f));
    // The content comes back as TZBase*, although a TZSprite was passed in, so callers that need
    // sprite functions have to cast.
    RESULT(TZBase*, dialog->getContentNode());

    RQToolbar* toolbar = RQToolbar::create(&receiver, tzhandler_selector(Receiver::onNode));
    // The item is given the number 3103 and is looked up with it on the next line. Adding returns
    // a TZSprite*, but the lookup returns a plain eng::Node*.
    RESULT(TZSprite*,
           toolbar->addSpriteMenuItem("nil.png", 0, 0, 3103, 1, nullptr, nullptr, 0, -128));
    RESULT(eng::Node*, toolbar->getItemByTag(3103));

    TZButton* button = TZButton::create("nil.png");
    RESULT(TZButton*, TZButton::createWithSpriteFrameName("a.png"));
    CALL(button->setTitle("100%"));
    CALL(button->setTitleFontSize(24));
    CALL(button->setTitleColor(eng::Color3B{166, 166, 166}));
    RESULT(eng::LabelTTF*, button->getTitleControl());
    CALL(button->setTouchAreaAsTitle(10));
    RESULT(eng::Rect, button->boundingBoxTitle());
    CALL(button->setTitleSpriteFrame("num%s.png", "12", eng::Color3B{0, 0, 0}, 1, 0));

    TZLayerPList* plist = TZLayerPList::create("layout.plist");
    RESULT(TZSprite*, plist->getSubSpriteByKey("a"));
    RESULT(eng::Node*, plist->getSubNodeByKey("a"));
    // The rectangle is returned by pointer, unlike boundingBoxTitle above, which returns a value.
    // getSubKeyByNode goes the other way, from a node to its key.
    RESULT(eng::Rect*, plist->getRectByKey("a"));
    RESULT(std::string, plist->getSubKeyByNode(node));
    CALL(plist->addSubNode("b", node));

    TZLayerTile* tile = TZLayerTile::create("paper.png", 1, 1, 3, 4);
    // Takes the same five arguments as create, so an existing tile layer can be given another
    // picture. It returns an int, not a success flag of type bool.
    RESULT(int, tile->setSpriteFile("paper.png", 1, 1, 3, 4));
    RESULT(eng::SpriteBatchNode*, tile->getTileSpriteBatchNode());

    RESULT(eng::Array*,
           TZScrollItem::itemsSpriteWithFileArray(files, 1, true, 0, 0, 1, 60, 60, false));
    RESULT(eng::Array*,
           TZScrollItem::itemsSpriteWithFileVector(fileList, true, 0, 0, 1, 60, 60, false));
    TZScrollItem* item = TZScrollItem::create(sprite, 60, 60);
    RESULT(eng::Node*, item->getContentNode());
    TZVScrollLayer* list = TZVScrollLayer::create();
    // Creation and filling are two steps here: create takes nothing, and the items, the area and
    // the click target arrive in initWithItems. The accessors below rely on that second step.
    CALL(list->initWithItems(nodes, rect, nullptr, true, &receiver,
                             tzhandler_selector(Receiver::onNode), 200, eng::Color3B{166, 166, 166},
                             true, false, true, 0, false, nullptr));
    RESULT(eng::Array*, list->getItems());
    RESULT(TZScrollItem*, list->getItem(0));
    RESULT(const eng::Rect&, list->getScrollRect());
    RESULT(float, list->getMinPosition());
    RESULT(float, list->getMaxPosition());
    RESULT(float, list->getItemScrollPosition(0));
    RESULT(float, list->getItemScrollPosition2(0));
    CALL(list->updateScrollPosition(0, 0));
    CALL(list->setFirstPageLoaded(true));
    CALL(list->refreshAllScrollItemsSize(true));
    CALL(list->refreshLazyLoadPage(0));
    CALL(list->pauseScroll());
    CALL(list->resumeScroll());
    RESULT(bool, list->isScrollPaused());
    TZHScrollLayer* pages = TZHScrollLayer::create();
    // The current page is a float, so code that needs a page index has to round it, while showPage
    // is given a whole number.
    RESULT(float, pages->getCurrentPage());
    CALL(pages->showPage(1, false, true));
}
