#pragma once
// TZTouchForwarding: an engine node joined with TZBase, whose engine touch callbacks go to the
// mixin step of the same kind. `Delegate` names eng::TouchDelegate for engine nodes that are
// not delegates themselves (sprites, labels); a layer already is one. It is also the node
// nodeInstance() answers.

#include "toolkit/base/tz_base.h"

template <class Engine, class... Delegate>
class TZTouchForwarding : public Engine, public Delegate..., public TZBase {
public:
    eng::Node* nodeInstance() override { return this; }

    bool ccTouchBegan(eng::Touch* touch, eng::Event* event) override {
        return touchBegan(touch, event);
    }
    void ccTouchMoved(eng::Touch* touch, eng::Event* event) override { touchMoved(touch, event); }
    void ccTouchEnded(eng::Touch* touch, eng::Event* event) override { touchEnded(touch, event); }
    void ccTouchCancelled(eng::Touch* touch, eng::Event* event) override {
        touchCancelled(touch, event);
    }
    void ccTouchesBegan(eng::Set* touches, eng::Event* event) override {
        touchesBegan(touches, event);
    }
    void ccTouchesMoved(eng::Set* touches, eng::Event* event) override {
        touchesMoved(touches, event);
    }
    void ccTouchesEnded(eng::Set* touches, eng::Event* event) override {
        touchesEnded(touches, event);
    }
    void ccTouchesCancelled(eng::Set* touches, eng::Event* event) override {
        touchesCancelled(touches, event);
    }
};
