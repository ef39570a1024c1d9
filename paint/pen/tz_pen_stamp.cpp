// Stamp spacing along a segment and the single stamp.

#include "paint/pen/tz_pen.h"

#include "app/utils/tz_utils.h"

#include <algorithm>
#include <cmath>

namespace {

// r in [0, 1) from a 31-bit draw.
float randomUnit() {
    return static_cast<float>(static_cast<double>(TZUtils::rand()) / 2147483648.0);
}

} // namespace

void TZPen::setTipScale(float scale) {
    penSprite->setScale(scale);
}

// Spacing is measured from lastDrawPoint, the last stamp, and not from p1, so the remainder of one
// segment carries into the next. With step 10 and a stamp at 0, a segment to 7 returns false and
// changes nothing; the next, to 14, stamps at 10 and leaves 4 over. A false result tells the
// bezier code to try a farther point.
bool TZPen::_drawLine(const eng::Point& p1, const eng::Point& p2, bool, float a, float b) {
    if (firstStampPending) {
        lastDrawPoint = p1;
    }
    const eng::Point origin = lastDrawPoint;
    const float dx = p2.x - origin.x;
    const float dy = p2.y - origin.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    // applyFactor scales from these saved values, not from the sprite's current ones, so factors
    // do not multiply up from stamp to stamp.
    const float baseScale = penSprite->getScaleX();
    const uint8_t baseOpacity = penSprite->getOpacity();

    bool varies = false;
    int step = drawStep;
    if (doSimulatePencilSize) {
        varies = a != 1 || b != 1;
        if (varies) {
            // A smaller tip needs closer stamps, so the step follows the lighter end: factors 0.5
            // and 0.8 with step 10 give 5. Opacity changes leave the spacing alone.
            step = std::max(1, static_cast<int>(std::min(a, b) * static_cast<float>(drawStep)));
        }
    } else if (doSimulatePencilOpacity) {
        varies = a != 1 || b != 1;
    }
    auto applyFactor = [&](float f) {
        if (doSimulatePencilSize) {
            setTipScale(baseScale * f);
        }
        if (doSimulatePencilOpacity) {
            penSprite->setOpacity(static_cast<uint8_t>(static_cast<float>(baseOpacity) * f));
        }
    };

    if (d < static_cast<float>(step)) {
        if (!firstStampPending) {
            return false;
        }
        // An automatically rotated stamp needs a direction, which a short first move lacks.
        if (!penAutoRotate) {
            if (varies) {
                applyFactor(a);
            }
            doVisitSprite(p2, origin, p2, true);
        }
        // Under automatic rotation nothing was stamped here; if autoRotateFirstStampPending is
        // set, it stays set for a later segment or drawAgainWhenEndContinuousLine.
        lastDrawPoint = p2;
    } else {
        // A first stamp falls on the origin itself; otherwise the origin is already covered and
        // the first stamp is one step on. Here d is at least step, which is at least 1, so x / d
        // does not divide by zero.
        float x = firstStampPending && !penAutoRotate ? 0.0f : static_cast<float>(step);
        while (x <= d) {
            const float t = x / d;
            const eng::Point c(origin.x + dx * t, origin.y + dy * t);
            float f = 1;
            if (varies) {
                f = a + (b - a) * t;
                applyFactor(f);
            }
            // The origin's stamp was held back for lack of a direction; c now supplies one, and
            // the origin is stamped before c to keep the order.
            if (autoRotateFirstStampPending) {
                doVisitSprite(origin, origin, c, true);
                autoRotateFirstStampPending = false;
            }
            doVisitSprite(c, lastDrawPoint, c, true);
            lastDrawPoint = c;
            if (drawStepRandomEnd != 0) {
                // For a range of 3 to 5 this adds randomInt(3) to 3.
                drawStep = drawStepRandomStart +
                           TZUtils::randomInt(drawStepRandomEnd - drawStepRandomStart + 1);
                if (varies && doSimulatePencilSize) {
                    step = std::max(1, static_cast<int>(static_cast<float>(drawStep) * f));
                }
            }
            x += static_cast<float>(step);
        }
    }
    if (varies) {
        setTipScale(baseScale);
        penSprite->setOpacity(baseOpacity);
    }
    firstStampPending = false;
    return true;
}

void TZPen::doVisitSprite(const eng::Point& c, const eng::Point& p, const eng::Point& q,
                          bool repeat) {
    // Records the centre before any scatter; the padding in getDrawedRect accounts for the radius.
    calculateDrawedRect(c);
    _visitSprite(c, p, q, repeat);
}

void TZPen::_visitSprite(const eng::Point& c, const eng::Point& p, const eng::Point& q,
                         bool repeat) {
    if (penSizeRandomStart > 0) {
        setTipScale(penSizeRandomStart + (penSizeRandomEnd - penSizeRandomStart) * randomUnit());
    }

    int radius = 0;
    if (randomRadius >= 1) {
        radius = randomRadius;
        if (randomRadiusVary && TZUtils::rand() % 2 == 0) {
            // About half the stamps get a smaller radius, from 1 to randomRadius, which gathers
            // them towards the centre.
            radius = TZUtils::rand() % randomRadius + 1;
        }
        // Each axis draws its own offset, so stamps scatter over a square: radius 3 gives whole
        // offsets from -2 to 3.
        const int ox = radius - TZUtils::rand() % (2 * radius);
        const int oy = radius - TZUtils::rand() % (2 * radius);
        penSprite->setPosition(
            eng::Point(c.x + static_cast<float>(ox), c.y + static_cast<float>(oy)));
    } else {
        penSprite->setPosition(c);
    }

    if (randomRotate) {
        // A range below 1 has nothing to draw from: the stamp stays upright.
        const int degrees = randomRotateRange >= 1
                                ? randomRotateRange - TZUtils::rand() % (2 * randomRotateRange)
                                : 0;
        setPenRotate(static_cast<float>(degrees));
    } else if (penAutoRotate) {
        // p and q serve only to give the direction here; the position comes from c.
        setPenRotate(-TZUtils::radianToDegree(TZUtils::twoPointRadianNormal(q, p)));
    }

    if (randomFlipX) {
        penSprite->setFlipX(TZUtils::rand() % 2 == 0);
    }

    if (penTextures && penTextures->count() > 0) {
        const int count = static_cast<int>(penTextures->count());
        // The index was chosen at the previous stamp, so it is clamped in case the array has since
        // become shorter.
        auto* texture = static_cast<eng::Texture2D*>(penTextures->objectAtIndex(
            static_cast<unsigned>(std::clamp(penTextureIndex, 0, count - 1))));
        // A new texture brings its own blend defaults; the pen's settings stay.
        const eng::BlendFunc blend = penSprite->getBlendFunc();
        const bool modifyRGB = penSprite->isOpacityModifyRGB();
        penSprite->setTexture(texture);
        penSprite->setBlendFunc(blend);
        penSprite->setOpacityModifyRGB(modifyRGB);
        // draw does not bind a texture, so without this the strip would still use the one bound
        // earlier.
        penSprite->updateDrawTexture();
        penTextureIndex =
            randomTextures ? TZUtils::randomInt(count) : (penTextureIndex + 1) % count;
    }

    if (supportBatchDraw) {
        addQuadToAtlas(penSprite->getTransformQuadForParent());
    } else {
        penSprite->visit();
    }

    if (radius >= 1 && repeat && randomRadiusCount > 1) {
        for (int i = 1; i < randomRadiusCount; ++i) {
            // Passing false stops the extra stamps from adding more of their own. A count of 3
            // gives two further stamps around the same c, each with fresh random values.
            doVisitSprite(c, p, q, false);
        }
    }
}
