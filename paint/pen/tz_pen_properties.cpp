// Settings, preset scaling, copying and cloning.

#include "paint/pen/tz_pen.h"

#include <algorithm>
#include <cmath>

void TZPen::setPenSize(float size, int) {
    setTipScale(size);
    // A fixed size ends random sizing; with a start above 0 left in place, _visitSprite would
    // replace this scale at the next stamp.
    penSizeRandomStart = 0;
    penSizeRandomEnd = 0;
}

float TZPen::getPenSize(int) const {
    // With random sizing the sprite's scale is whatever the last stamp drew, so the start of the
    // range is reported as the stable value.
    return isPenSizeRandom() ? penSizeRandomStart : penSprite->getScaleX();
}

void TZPen::setPenSizeRandom(float start, float end) {
    // Must come first, because setPenSize zeroes both ends of the range.
    setPenSize(start);
    penSizeRandomStart = start;
    penSizeRandomEnd = end;
}

void TZPen::setPenColor(const eng::Color3B& color, int) {
    penSprite->setColor(color);
}

const eng::Color3B& TZPen::getPenColor(int) const {
    return penSprite->getColor();
}

void TZPen::setPenOpacity(uint8_t opacity, int) {
    penSprite->setOpacity(opacity);
}

uint8_t TZPen::getPenOpacity(int) const {
    return penSprite->getOpacity();
}

void TZPen::setPenRotate(float degrees, int) {
    penSprite->setRotation(degrees);
}

float TZPen::getPenRotate(int) const {
    return penSprite->getRotation();
}

void TZPen::setRandomPenRotate(bool on, int range) {
    randomRotate = on;
    randomRotateRange = range;
}

void TZPen::setPenAutoRotate(bool on) {
    penAutoRotate = on;
}

void TZPen::setDrawStep(int step) {
    drawStepRandomStart = 0;
    drawStepRandomEnd = 0;
    // A step of at least 1 is what lets the loop in _drawLine advance and end.
    drawStep = step <= 0 ? 1 : step;
}

void TZPen::setDrawStepRandom(int start, int end) {
    start = std::max(start, 1);
    // An end of 0 leaves random spacing off, as _drawLine tests this field. Any other end is
    // raised to the start so that the range is not empty: 5 and 3 become 5 to 5.
    drawStepRandomEnd = end != 0 ? std::max(end, start) : 0;
    drawStepRandomStart = start;
    drawStep = start;
}

// The extent a stamp may cover, including scatter on both sides; getDrawedRect pads with it. A 40
// by 30 tip at scale 0.5 with radius 10 and no offset gives 40 by 35, so 40.
int TZPen::getPenDrawingSize() const {
    const float scale = penSizeRandomEnd > 0 ? penSizeRandomEnd : penSprite->getScaleX();
    const eng::Size& content = penSprite->getContentSize();
    float width = content.width * scale;
    float height = content.height * scale;
    if (randomRadius > 0) {
        width += static_cast<float>(2 * randomRadius);
        height += static_cast<float>(2 * randomRadius);
    }
    width += static_cast<float>(drawingSizeOffset);
    height += static_cast<float>(drawingSizeOffset);
    return static_cast<int>(std::max(width, height));
}

// The tip alone at its present scale, without the scatter, the offset or the random range's end.
int TZPen::getPenTextureSize() const {
    const eng::Size& content = penSprite->getContentSize();
    return static_cast<int>(
        std::max(content.width * penSprite->getScaleX(), content.height * penSprite->getScaleY()));
}

void TZPen::setRandomRadius(int radius, int count, bool vary) {
    randomRadius = radius;
    randomRadiusCount = count;
    randomRadiusVary = vary;
}

void TZPen::setPenTextures(eng::Array* textures, bool random) {
    eng::assignRetained(penTextures, textures);
    penTextureIndex = 0;
    randomTextures = random;
    // An atlas draws all its quads with one texture, while these textures may change from stamp to
    // stamp, so each stamp has to be drawn on its own.
    setSupportBatchDraw(false);
}

void TZPen::setPenShader(eng::GLProgram* program) {
    penSprite->setShaderProgram(program);
}

eng::GLProgram* TZPen::getPenShader() const {
    return penSprite->getShaderProgram();
}

eng::Texture2D* TZPen::getPenTexture() const {
    return penSprite->getTexture();
}

void TZPen::setPenBlendMode(const eng::BlendFunc& blendFunc) {
    penSprite->setBlendFunc(blendFunc);
}

const eng::BlendFunc& TZPen::getPenBlendMode() const {
    return penSprite->getBlendFunc();
}

void TZPen::setPenEraserMode(bool erase) {
    // Erasing adds no colour and scales what is there by one minus the stamp's alpha: alpha 0.25
    // leaves 75 %. The drawing mode adds the source unscaled, which suits colours already
    // multiplied by alpha.
    setPenBlendMode(erase ? eng::BlendFunc{GL_ZERO, GL_ONE_MINUS_SRC_ALPHA}
                          : eng::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
}

bool TZPen::isPenEraseMode() const {
    // Judged by the source factor alone, so any blend function with GL_ZERO as its source counts
    // as erasing.
    return penSprite->getBlendFunc().src == GL_ZERO;
}

void TZPen::setContinuousLineStartPoint(const eng::Point& point) {
    continuousLineStartPoint = point;
}

// Takes the 100 % values that setPenPercent scales. Because that method starts from these and not
// from the current settings, applying 0.5 twice still gives half, not a quarter.
void TZPen::saveCurrentProperties() {
    savedPenSize = getPenSize();
    savedPenSizeRandomEnd = penSizeRandomEnd;
    savedPenOpacity = getPenOpacity();
    savedDrawStep = drawStep;
    savedRandomRadius = randomRadius;
    savedDrawStepRandomEnd = drawStepRandomEnd;
}

void TZPen::setPenPercent(float percent) {
    // A saved size of 0 has nothing to scale, so the percentage itself becomes the size.
    const float size = savedPenSize == 0 ? percent : savedPenSize * percent;
    // The saved 100 % values decide, so a slider value that truncates a setting to 0 does not
    // switch it off for good.
    if (savedPenSizeRandomEnd > 0) {
        setPenSizeRandom(size, percent * savedPenSizeRandomEnd);
    } else {
        setPenSize(size);
    }
    // Truncates: a saved step of 5 at 0.5 becomes 2. A result of 0 is raised to 1 by either
    // setter, which also keeps drawStepRandomStart non-zero, so random spacing still takes its own
    // branch next time.
    const int step = static_cast<int>(static_cast<float>(savedDrawStep) * percent);
    if (drawStepRandomStart != 0) {
        setDrawStepRandom(step,
                          static_cast<int>(static_cast<float>(savedDrawStepRandomEnd) * percent));
    } else {
        setDrawStep(step);
    }
    if (savedRandomRadius > 0) {
        setRandomRadius(static_cast<int>(percent * static_cast<float>(savedRandomRadius)),
                        randomRadiusCount, randomRadiusVary);
    }
}

void TZPen::copyProperties(TZPen* from, TZPen* to) {
    if (!from || !to) {
        return;
    }
    // The plain size goes first because setPenSize clears the random range that the next call
    // fills in.
    to->setPenSize(from->getPenSize());
    if (from->isPenSizeRandom()) {
        to->setPenSizeRandom(from->penSizeRandomStart, from->penSizeRandomEnd);
    }
    to->setPenColor(from->getPenColor());
    to->setPenOpacity(from->getPenOpacity());
    // Assigned directly to keep the three values together: setDrawStep would clear the range, and
    // setDrawStepRandom would put the current step back to its start.
    to->drawStep = from->drawStep;
    to->drawStepRandomStart = from->drawStepRandomStart;
    to->drawStepRandomEnd = from->drawStepRandomEnd;
    to->randomRadius = from->randomRadius;
    to->randomRadiusCount = from->randomRadiusCount;
    to->setPenRotate(from->getPenRotate());
    to->setRandomPenRotate(from->randomRotate, from->randomRotateRange);
    to->setPenAutoRotate(from->penAutoRotate);
    to->setPenBlendMode(from->getPenBlendMode());
}

TZPen* TZPen::clone() {
    TZPen* pen = TZPen::create(penImageFileName);
    if (pen) {
        copyProperties(this, pen);
    }
    return pen;
}
