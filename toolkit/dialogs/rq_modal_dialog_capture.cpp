// RQModalDialog: creation, the window-wide touch capture, outside clicks and the mask.
#include "toolkit/dialogs/rq_modal_dialog.h"

#include "toolkit/base/tz_move_event.h"

#include "engine/render/layer_color.h"
#include "engine/scene/director.h"

// Wraps a content node in a hidden dialog that takes touches over the whole window and turns those
// outside the content into outside clicks. A touch must pass onDialogTouchAbleBefore, and its end
// goes to doEventOutsideClicked, which calls the handler and then closes the dialog if asked to.
// The content's scale, position and enabled flags are saved at creation as the state that showing
// returns to, so they must be set before that.
RQModalDialog* RQModalDialog::create(TZBase* content) {
    return eng::create<RQModalDialog>(content);
}

RQModalDialog::RQModalDialog() = default;

RQModalDialog::~RQModalDialog() = default;

bool RQModalDialog::init(TZBase* content) {
    m_outsideClickTarget = nullptr;
    m_outsideClickSelector = nullptr;
    m_onBackKey = nullptr;
    m_onClosed = nullptr;
    m_maskOpacity = kDefaultMaskOpacity;
    m_autoCloseOnOutsideClick = false;
    m_removeOnAutoClose = false;
    m_maskShowTime = kDefaultMaskShowTime;
    if (!content || !TZLayer::init()) {
        return false;
    }

    setVisible(false);
    clickAble = true;
    noClickMoveEffect();
    swallowTouches = true;
    touchPriority = kDialogTouchPriority;
    const eng::Size window = eng::Director::getInstance()->getWinSize();
    setCustomizeTouchRect(eng::Rect(0, 0, window.width, window.height), false);
    setOnTouchAbleBefore(this, tzveto_selector(RQModalDialog::onDialogTouchAbleBefore));
    setOnTouchEnded(this, tzhandler_selector(RQModalDialog::onDialogTouchEnded));

    m_mask = eng::LayerColor::create(eng::Color4B{0, 0, 0, 0});
    if (!m_mask) {
        return false;
    }
    // Added before the content, so it is drawn beneath it.
    addChild(m_mask);

    m_contentNode = content;
    content->saveCurrentScale();
    content->saveCurrentPosition();
    content->clickAble = true;
    content->noClickMoveEffect();
    content->swallowTouches = true;
    if (content->touchPriority == 0) {
        content->touchPriority = kContentTouchPriority;
    }
    // Saved before the content is disabled below; in the other order, show would restore a
    // disabled content.
    content->saveCurrentEnabled(true);
    content->setEnabled(false, true);
    addChild(content->nodeInstance());

    setKeypadEnabled(true);
    return true;
}

void RQModalDialog::setOnClickOutsideAutoClose(bool autoClose, bool remove) {
    m_autoCloseOnOutsideClick = autoClose;
    m_removeOnAutoClose = remove;
}

// The target is stored without a retain, so it must outlive the dialog or be cleared here with
// null.
void RQModalDialog::setOnClickOutside(eng::Object* target, SEL_RQOutsideClickHandler selector) {
    m_outsideClickTarget = target;
    m_outsideClickSelector = selector;
}

bool RQModalDialog::onDialogTouchAbleBefore(eng::Node* /*node*/, void* touch) {
    return isVisible() && isEnabled() && !m_dialogModeOff &&
           !m_contentNode->containsTouchLocation(static_cast<eng::Touch*>(touch));
}

void RQModalDialog::onDialogTouchEnded(eng::Node* /*node*/, void* event) {
    doEventOutsideClicked(static_cast<TZMoveEvent*>(event)->touch);
}

void RQModalDialog::doEventOutsideClicked(eng::Touch* touch) {
    // The touch is null when the back key led here, so handlers must allow for that.
    if (m_outsideClickTarget && m_outsideClickSelector) {
        (m_outsideClickTarget->*m_outsideClickSelector)(this, touch);
    }
    // If the handler has already begun a closing, this one has no further effect, as beginClose
    // finds the hide still running.
    if (m_autoCloseOnOutsideClick) {
        close(m_removeOnAutoClose);
    }
}

void RQModalDialog::setDialogModeOff(bool off) {
    m_dialogModeOff = off;
    m_mask->setVisible(!off);
}

// Works in the dialog's own space: for an unscaled dialog at (100, 50) in a 960 x 640 window the
// corners become (-100, -50) and (860, 590), so the size is again 960 x 640.
void RQModalDialog::fitMaskToWindow() {
    const eng::Size window = eng::Director::getInstance()->getWinSize();
    const eng::Point lowerLeft = convertToNodeSpace(eng::Point(0, 0));
    const eng::Point upperRight = convertToNodeSpace(eng::Point(window.width, window.height));
    m_mask->setPosition(lowerLeft);
    m_mask->setContentSize(eng::Size(upperRight.x - lowerLeft.x, upperRight.y - lowerLeft.y));
}

void RQModalDialog::moveToOutside() {
    const eng::Size window = eng::Director::getInstance()->getWinSize();
    m_contentNode->nodeInstance()->setPosition(
        m_contentNode->getSavedPosition().x,
        window.height + m_contentNode->getContentScaleSize().height + kOutsideMargin);
}
