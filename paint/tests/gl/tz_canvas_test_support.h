/*
 * Lets a test drive a canvas and then compare plain lists instead of pixels. The canvas calls its
 * pen's drawing methods, which append to calls, and its handlers, which append to events. Both
 * lists grow until a test clears them, so their order is the order in which the canvas acted. The
 * pen cannot initialise without a tip, so create() first goes through makeTip(), which uses the
 * engine's texture cache.
 */
#pragma once
// Shared pieces of the canvas tests: an opaque square tip in the texture cache, a pen that
// records the canvas's drawing calls instead of stamping, and a handler target.

#include "paint/canvas/tz_canvas.h"
#include "paint/pen/tz_pen.h"

#include "engine/core/object.h"
#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace canvastest {

using Bytes = std::vector<unsigned char>;

// width x height opaque RGBA pixels that differ from pixel to pixel and from seed to seed.
inline Bytes pattern(int width, int height, int seed) {
    // Bytes wrap at 256: with seed 5, pixel 100 gets red 305 - 256 = 49, green 700 - 512 = 188 and
    // blue 5. The colours repeat after 256 pixels.
    Bytes out(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < out.size(); i += 4) {
        const auto n = static_cast<int>(i / 4);
        out[i] = static_cast<unsigned char>(n * 3 + seed);
        out[i + 1] = static_cast<unsigned char>(n * 7);
        out[i + 2] = static_cast<unsigned char>(seed);
        out[i + 3] = 255;
    }
    return out;
}

// A side x side opaque white tip, cached under its key.
inline std::string makeTip(int side = 3) {
    const std::string key = "canvas-test-tip-" + std::to_string(side) + ".png";
    // The key depends on the side alone, so a second call with the same side returns here and
    // leaves the cached texture as it is.
    if (eng::TextureCache::getInstance()->textureForKey(key)) {
        return key;
    }
    auto* image = new eng::Image();
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
    EXPECT_TRUE(image->initWithSize(side, side));
    for (size_t i = 0; i < image->getDataLen(); ++i) {
        image->getData()[i] = 255;
    }
    eng::TextureCache::getInstance()->addImage(image, key);
    image->release();
    return key;
}

// One drawing call. Only the kinds "bezierPolyline", "bezier" and "cubic" carry weights from the
// canvas; in the others the weight is just the record's default and tells nothing.
struct PenCall {
    std::string kind;
    std::vector<TZBezierPoint> points;
};

// Logs every drawing call with its points (weights where the call carries them) and stamps
// nothing.
class RecordingPen : public TZPen {
public:
    static RecordingPen* create() {
        auto* pen = new RecordingPen();
        if (!pen->init(makeTip())) {
            // A pen that failed to initialise is not in the autorelease pool yet, so it is deleted
            // directly.
            delete pen;
            return nullptr;
        }
        pen->autorelease();
        return pen;
    }

    void drawPoint(const eng::Point& point) override { log("point", {point}); }
    void drawLine(const eng::Point& from, const eng::Point& to) override {
        log("line", {from, to});
    }
    void drawLine(const eng::Point* points, int count) override {
        // The points are copied, so the record does not depend on the caller's array after the
        // call.
        log("polyline", std::vector<eng::Point>(points, points + count));
    }
    void drawLine(const TZBezierPoint* points, int count) override {
        calls.push_back({"bezierPolyline", std::vector<TZBezierPoint>(points, points + count)});
    }
    void drawBezier(const eng::Point& start, const eng::Point& control1, const eng::Point& control2,
                    const eng::Point& end, int startWeight, int endWeight) override {
        // The four points of the cubic are spread over two records: the handle leaving the start
        // goes into a.control2, and the one arriving at the end into b.control1.
        TZBezierPoint a;
        a.point = start;
        a.control2 = control1;
        a.weight = startWeight;
        TZBezierPoint b;
        b.control1 = control2;
        b.point = end;
        b.weight = endWeight;
        calls.push_back({"cubic", {a, b}});
    }
    void drawBezier(const TZBezierPoint* points, int count) override {
        calls.push_back({"bezier", std::vector<TZBezierPoint>(points, points + count)});
    }
    int getPenDrawingSize() const override { return drawingSize; }

    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const PenCall& call : calls) {
            out.push_back(call.kind);
        }
        return out;
    }

    std::vector<PenCall> calls;
    // Tests change this to steer the canvas's shape arithmetic, such as the inset of an ellipse.
    int drawingSize = 10;

private:
    void log(const char* kind, const std::vector<eng::Point>& points) {
        PenCall call{kind, {}};
        for (const eng::Point& point : points) {
            TZBezierPoint record;
            record.point = point;
            call.points.push_back(record);
        }
        calls.push_back(call);
    }
};

// Collects the canvas's handler calls as "kind:value".
class HandlerTarget : public eng::Object {
public:
    // The question is answered without being logged, so a veto leaves no trace in events.
    bool drawAble(eng::Node*, eng::Touch*, int) { return allow; }
    void began(eng::Node*, eng::Touch*, int value) { log("began", value); }
    void beganAfter(eng::Node*, eng::Touch*, int value) { log("beganAfter", value); }
    void drawing(eng::Node*, eng::Touch*, int value) { log("drawing", value); }
    void ended(eng::Node*, eng::Touch*, int value) { log("end", value); }

    // Hooks up all five handlers. The value they receive is the time in milliseconds since the
    // stroke began: a stroke begun at 100 and ended at 175 logs "end:75".
    void attach(TZCanvas* canvas) {
        canvas->setOnTouchDrawAble(this, tzcanvasdrawable_selector(HandlerTarget::drawAble));
        canvas->setOnTouchDrawBegan(this, tzcanvastouch_selector(HandlerTarget::began));
        canvas->setOnTouchDrawBeganAfter(this, tzcanvastouch_selector(HandlerTarget::beganAfter));
        canvas->setOnTouchDrawing(this, tzcanvastouch_selector(HandlerTarget::drawing));
        canvas->setOnTouchDrawEnd(this, tzcanvastouch_selector(HandlerTarget::ended));
    }

    bool allow = true;
    std::vector<std::string> events;

private:
    void log(const char* kind, int value) {
        events.push_back(std::string(kind) + ":" + std::to_string(value));
    }
};

} // namespace canvastest
