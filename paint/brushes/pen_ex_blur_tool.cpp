/*
 * Blurs pixels in main memory instead of drawing a tip. setBlurImage supplies the image, each
 * _visitSprite softens a disc of it in place and grows blurDirtyRect, and updateImgaeToTexture
 * sends that area to the canvas and empties the rectangle. The image must be set before the
 * stroke, and pending stamps uploaded before it is set again. Stamping and uploading share one
 * scratch buffer, which holds nothing of value between calls.
 */
#include "paint/brushes/pen_ex_blur_tool.h"

#include "paint/canvas/tz_canvas.h"

#include "app/base/app_globals.h"
#include "engine/core/log.h"
#include "engine/image/image.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kTip = "nil.png";
constexpr GLuint kUploadUnit = 1;

} // namespace

PenExBlurTool* PenExBlurTool::create() {
    return eng::create<PenExBlurTool>();
}

PenExBlurTool::PenExBlurTool() {
    // The side is twice the largest stamp diameter, so the joined area of several stamps can often
    // pass through the buffer too. At scale 1 it holds 256 x 256 RGBA pixels, 262144 bytes.
    const auto side = static_cast<size_t>(256 * s_retinaScale);
    scratchSize = side * side * 4;
    scratchBuffer = std::make_unique<unsigned char[]>(scratchSize);
}

PenExBlurTool::~PenExBlurTool() {
    eng::safeRelease(blurImage);
}

bool PenExBlurTool::init() {
    if (!PenEx::init(kTip)) {
        return false;
    }
    setSupportSimulatePencilSize(false);
    // The qualified call records 1.0 as the 100 % size without touching blurDiameter. The later
    // 0.2 goes through the override and gives diameter 10 and step 5 at scale 1.
    TZPen::setPenSize(1.0f);
    saveCurrentProperties();
    setPenSize(0.2f);
    return true;
}

void PenExBlurTool::setPenSize(float size, int index) {
    TZPen::setPenSize(size, index);
    float diameter = 10;
    if (size > 5) {
        diameter = 128;
    } else if (size >= 0.2f) {
        // Maps 0.2 to 5 linearly onto 10 to 128 pixels; sizes outside stay at the nearer end. Size
        // 2.6 gives 10 + 2.4 / 4.8 * 118 = 69, and a step of 34 at scale 1.
        diameter = 10 + (size - 0.2f) / 4.8f * 118;
    }
    // Slider sizes are floats a hair off their decimal value (2.6f gives 68.99999): a
    // thousandth of a pixel keeps the truncation from losing a whole pixel to that.
    blurDiameter = static_cast<int>(diameter * s_retinaScale + 1e-3f);
    TZPen::setDrawStep(static_cast<int>(static_cast<float>(blurDiameter) * 0.5f));
}

// Ignores outside requests because the spacing follows the diameter; setPenSize reaches the base
// version by its qualified name.
void PenExBlurTool::setDrawStep(int) {}

int PenExBlurTool::getPenDrawingSize() const {
    // A stamp changes the pixels up to D / 2 from its centre and reads one pixel beyond, so the
    // dirty rectangle (and the undo entry taken from it) must reach that far.
    return blurDiameter / 2 * 2 + 3;
}

void PenExBlurTool::_visitSprite(const eng::Point& c, const eng::Point&, const eng::Point&, bool) {
    if (!blurImage || !blurImage->getData()) {
        return;
    }
    const int width = blurImage->getWidth();
    const int height = blurImage->getHeight();
    // A centre outside the image drops the whole stamp, even if its disc would overlap the edge.
    if (c.x < 0 || c.y < 0 || c.x >= static_cast<float>(width) ||
        c.y >= static_cast<float>(height)) {
        return;
    }
    const int cx = static_cast<int>(c.x);
    const int cy = static_cast<int>(c.y);
    const int half = blurDiameter / 2;
    const int x0 = std::max(0, cx - half);
    const int y0 = std::max(0, cy - half);
    // The far edge is measured from the clamped near edge, so at a left or top border the
    // rectangle can reach past the disc; the distance test below skips the surplus.
    const int x1 = std::min(width, x0 + blurDiameter);
    const int y1 = std::min(height, y0 + blurDiameter);
    const int rectWidth = x1 - x0;
    const int rectHeight = y1 - y0;
    if (rectWidth <= 0 || rectHeight <= 0 ||
        static_cast<size_t>(rectWidth) * rectHeight * 4 > scratchSize) {
        return;
    }
    unsigned char* image = blurImage->getData();
    unsigned char* scratch = scratchBuffer.get();
    const size_t imageStride = static_cast<size_t>(width) * 4;
    const size_t rectStride = static_cast<size_t>(rectWidth) * 4;
    // Whole rows are written back later, so the scratch must start with the current pixels or the
    // corners outside the disc would receive leftovers.
    for (int y = y0; y < y1; ++y) {
        std::memcpy(scratch + (y - y0) * rectStride, image + y * imageStride + x0 * 4, rectStride);
    }
    static constexpr int kWeights[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const int dx = x - cx;
            const int dy = y - cy;
            if (dx * dx + dy * dy > half * half) {
                continue;
            }
            // Neighbours are read from the untouched image and results go to the scratch, so
            // pixels already blurred by this stamp do not feed into the next ones.
            int sum[4] = {0, 0, 0, 0};
            int weightSum = 0;
            for (int ky = -1; ky <= 1; ++ky) {
                const int ny = y + ky;
                if (ny < 0 || ny >= height) {
                    continue;
                }
                for (int kx = -1; kx <= 1; ++kx) {
                    const int nx = x + kx;
                    if (nx < 0 || nx >= width) {
                        continue;
                    }
                    const int weight = kWeights[ky + 1][kx + 1];
                    const unsigned char* source = image + ny * imageStride + nx * 4;
                    for (int k = 0; k < 4; ++k) {
                        sum[k] += weight * source[k];
                    }
                    weightSum += weight;
                }
            }
            unsigned char* out = scratch + (y - y0) * rectStride + (x - x0) * 4;
            for (int k = 0; k < 4; ++k) {
                // Dividing by the weights actually used keeps borders from darkening: the full
                // kernel sums to 16, an image corner to 9, and a uniform 200 stays 200 in both.
                out[k] = static_cast<unsigned char>(sum[k] / weightSum);
            }
        }
    }
    for (int y = y0; y < y1; ++y) {
        std::memcpy(image + y * imageStride + x0 * 4, scratch + (y - y0) * rectStride, rectStride);
    }
    const eng::Rect stamp(static_cast<float>(x0), static_cast<float>(y0),
                          static_cast<float>(rectWidth), static_cast<float>(rectHeight));
    // Zero width means nothing is pending, so the first stamp replaces the rectangle instead of
    // being joined to it.
    blurDirtyRect = blurDirtyRect.size.width <= 0 ? stamp : blurDirtyRect.unionWithRect(stamp);
}

void PenExBlurTool::setBlurImage(eng::Image* image) {
    if (image != blurImage) {
        eng::assignRetained(blurImage, image);
    }
    // Cleared even when the same image is passed again, which forgets stamps not yet uploaded.
    blurDirtyRect = eng::Rect();
}

bool PenExBlurTool::updateImgaeToTexture(TZCanvas* canvas, bool flag) {
    if (!canvas || !blurImage || !blurImage->getData() || blurDirtyRect.size.width <= 0 ||
        blurDirtyRect.size.height <= 0) {
        return false;
    }
    const int width = blurImage->getWidth();
    const int height = blurImage->getHeight();
    int x = static_cast<int>(blurDirtyRect.origin.x);
    int y = static_cast<int>(blurDirtyRect.origin.y);
    int w = static_cast<int>(blurDirtyRect.size.width);
    int h = static_cast<int>(blurDirtyRect.size.height);
    const unsigned char* pixels = blurImage->getData();
    // The upload gets tightly packed rows, so a partial area is copied out first. At scale 1, 300
    // x 200 pixels fit; 300 x 300 do not, and the whole image is sent straight from its own
    // buffer.
    if (static_cast<size_t>(w) * h * 4 <= scratchSize) {
        const size_t imageStride = static_cast<size_t>(width) * 4;
        const size_t rectStride = static_cast<size_t>(w) * 4;
        for (int row = 0; row < h; ++row) {
            std::memcpy(scratchBuffer.get() + row * rectStride,
                        pixels + (y + row) * imageStride + x * 4, rectStride);
        }
        pixels = scratchBuffer.get();
    } else {
        x = 0;
        y = 0;
        w = width;
        h = height;
    }
    // Emptied before the result is known, so a failed upload is not repeated by the next call.
    blurDirtyRect = eng::Rect();
    const bool uploaded =
        canvas->updateWithImageData(pixels, x, y, w, h, kUploadUnit, flag, 0, false, flag);
    if (!uploaded) {
        eng::log("PenExBlurTool: the upload of %dx%d at (%d, %d) failed", w, h, x, y);
    }
    return uploaded;
}
