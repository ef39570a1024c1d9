/*
 * Makes two pens act as one by running settings and strokes on the inherited pen first and then on
 * a child pen with its own tip and render target. The strokes match because a single number, drawn
 * beforehand, seeds the shared random sources ahead of each pass. The order is therefore fixed:
 * seed, first pen, same seed, top pen. The forwarding methods use topPen without a check, so init
 * must have succeeded before they are called.
 */
#include "paint/pen/tz_pen_double.h"

#include "app/utils/tz_utils.h"

#include "engine/core/random.h"

namespace {

constexpr int kZTopPen = 1;

// Both process sources: eng::Random (rotation, size, scatter) and randomInt's (random
// spacing), so the second pen repeats the first one's draws exactly.
void seedSources(int seed) {
    eng::Random::instance().seed(static_cast<uint32_t>(seed));
    TZUtils::seedRandomInt(seed);
}

} // namespace

TZPenDouble* TZPenDouble::create(const std::string& penImageFile, uint8_t opacity,
                                 const std::string& topPenImageFile) {
    return eng::create<TZPenDouble>(penImageFile, opacity, topPenImageFile);
}

TZPenDouble::~TZPenDouble() = default;

bool TZPenDouble::init(const std::string& penImageFile, uint8_t opacity,
                       const std::string& topPenImageFile) {
    if (!TZPen::init(penImageFile)) {
        return false;
    }
    // The opacity goes to this pen alone; the top pen keeps the one it was created with.
    setPenOpacity(opacity);
    topPen = TZPen::create(topPenImageFile);
    if (!topPen) {
        return false;
    }
    // topPen is a plain pointer that is neither retained nor released here, so the top pen's
    // lifetime rests on its being a child of this pen.
    addChild(topPen, kZTopPen);
    return true;
}

void TZPenDouble::setPenRender(eng::RenderTexture* render, eng::RenderTexture* topRender) {
    TZPen::setPenRender(render);
    topPen->setPenRender(topRender);
}

void TZPenDouble::setPenSize(float size, int index) {
    // The qualifier is needed: an unqualified call would return to this override and recurse
    // without end.
    TZPen::setPenSize(size, index);
    topPen->setPenSize(size, index);
}

float TZPenDouble::getPenSize(int index) const {
    return TZPen::getPenSize(index);
}

void TZPenDouble::setPenRotate(float degrees, int index) {
    TZPen::setPenRotate(degrees, index);
    topPen->setPenRotate(degrees, index);
}

void TZPenDouble::setRandomPenRotate(bool on, int range) {
    TZPen::setRandomPenRotate(on, range);
    topPen->setRandomPenRotate(on, range);
}

void TZPenDouble::setPenAutoRotate(bool on) {
    TZPen::setPenAutoRotate(on);
    topPen->setPenAutoRotate(on);
}

void TZPenDouble::setDrawStep(int step) {
    // Equal seeds are not enough for matching stamps: both pens must also advance by the same
    // step.
    TZPen::setDrawStep(step);
    topPen->setDrawStep(step);
}

void TZPenDouble::beginDrawContinuousLine(const eng::Point& start) {
    TZPen::beginDrawContinuousLine(start);
    topPen->beginDrawContinuousLine(start);
}

void TZPenDouble::endDrawContinuousLine() {
    TZPen::endDrawContinuousLine();
    topPen->endDrawContinuousLine();
}

// TZPen::drawPoint calls this virtual overload, so single points reach both pens too.
void TZPenDouble::drawLine(const eng::Point& from, const eng::Point& to) {
    if (!randomRotate) {
        TZPen::drawLine(from, to);
        topPen->drawLine(from, to);
        return;
    }
    // Drawn once for both passes. The first pass uses up random numbers, so without the second
    // seeding the top pen would continue the sequence and turn its stamps differently.
    const int seed = TZUtils::rand();
    seedSources(seed);
    TZPen::drawLine(from, to);
    seedSources(seed);
    topPen->drawLine(from, to);
}

void TZPenDouble::drawLine(const eng::Point* points, int count) {
    // Unlike the two-point line, this reseeds whether or not rotation is random, even when the
    // points are too few to draw.
    const int seed = TZUtils::rand();
    seedSources(seed);
    TZPen::drawLine(points, count);
    seedSources(seed);
    topPen->drawLine(points, count);
}

void TZPenDouble::drawLine(const TZBezierPoint* points, int count) {
    const int seed = TZUtils::rand();
    seedSources(seed);
    TZPen::drawLine(points, count);
    seedSources(seed);
    topPen->drawLine(points, count);
}

void TZPenDouble::drawBezier(const eng::Point& start, const eng::Point& control1,
                             const eng::Point& control2, const eng::Point& end, int startWeight,
                             int endWeight) {
    const int seed = TZUtils::rand();
    seedSources(seed);
    TZPen::drawBezier(start, control1, control2, end, startWeight, endWeight);
    seedSources(seed);
    topPen->drawBezier(start, control1, control2, end, startWeight, endWeight);
}

void TZPenDouble::drawBezier(const TZBezierPoint* points, int count) {
    const int seed = TZUtils::rand();
    seedSources(seed);
    TZPen::drawBezier(points, count);
    seedSources(seed);
    topPen->drawBezier(points, count);
}

void TZPenDouble::drawQuadraticBezier(const eng::Point& start, const eng::Point& control,
                                      const eng::Point& end) {
    const int seed = TZUtils::rand();
    seedSources(seed);
    // The base method continues into _drawBezier, not the virtual drawBezier, so the top pen is
    // drawn once, by the call below.
    TZPen::drawQuadraticBezier(start, control, end);
    seedSources(seed);
    topPen->drawQuadraticBezier(start, control, end);
}

TZPen* TZPenDouble::clone() {
    TZPenDouble* copy =
        TZPenDouble::create(penImageFileName, getPenOpacity(), topPen->getPenImageFileName());
    if (!copy) {
        return nullptr;
    }
    // copyProperties calls virtual setters, so size and rotation settings reach the copy's top pen
    // as well. Colour is not forwarded that way, which is why it is set separately.
    copyProperties(this, copy);
    copy->topPen->setPenColor(topPen->getPenColor());
    return copy;
}
