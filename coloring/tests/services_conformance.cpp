// What the colouring scene, its panels, its saving and the layers call of the application
// shell and of the painting engine, each operation called with the arguments and result types
// they rely on, and the globals they read and write. Nothing here runs: it compiles and links
// into the colouring tests, so a service that is renamed, removed or changes its types fails
// the build with its name. tests/conformance_check_test.py shows that it does.

#include "app/base/app_globals.h"
#include "app/codecs/zip_file.h"
#include "app/services/common.h"
#include "app/shell/loading.h"
#include "app/utils/tz_utils.h"
#include "coloring/tests/conformance_support.h"
#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/image/image.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "paint/brushes/pen_ex.h"
#include "paint/brushes/pen_ex_blur_tool.h"
#include "paint/brushes/pen_ex_glow.h"
#include "paint/brushes/pen_ex_hollow.h"
#include "paint/brushes/pen_ex_normal.h"
#include "paint/brushes/pen_ex_salix_leaf.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/canvas/tz_canvas_buffer.h"
#include "paint/canvas/tz_canvas_cc_touch.h"
#include "paint/canvas/tz_canvas_render.h"
#include "paint/common_paint.h"
#include "paint/gpu/tz_sprite_shader.h"
#include "paint/gpu/tz_visit_texture.h"
#include "paint/pen/tz_pen.h"
#include "paint/pool/tz_multi_task_pool.h"
#include "paint/raster/tz_stack.h"
#include "paint/tz_graphics.h"
#include "toolkit/bars/common_toolkit.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"

#include <string>
#include <type_traits>
#include <vector>

namespace {

class Receiver : public eng::Object {
public:
    // Signature behind SEL_ActionCallback: an int and a C string. It becomes a selector through
    // actioncallback_selector below.
    void onReply(int, const char*) {}
    // The bool is part of the signature SEL_TZCanvasDrawAble expects, so this one cannot be
    // swapped with onDrawTouch, which takes the same arguments but returns void.
    bool onDrawAble(eng::Node*, eng::Touch*, int) { return true; }
    void onDrawTouch(eng::Node*, eng::Touch*, int) {}
};

} // namespace

// The function has external linkage and no caller, and it must stay outside the unnamed namespace.
// An unused function with internal linkage may be dropped from the object file, and the references
// to the services would go with it, so the linker would no longer notice a service that is
// declared but not defined.
void callApplicationShellServices() {
    // The locals from here on exist to give the calls their argument types, and their values carry
    // no meaning. When a call is added, reuse a local of the right type or add one. The null
    // pointers are why the body must stay uncalled: several of them go to services that would be
    // handed a real object in the scene.
    const char* path = "";
    // text is a modifiable string, so it can bind to a std::string& parameter as well as to a
    // const one. It goes to calls such as TZUtils::trim and TZUtils::replace.
    std::string text;
    // name is const on purpose. A call that receives it stops compiling if its parameter becomes a
    // non-const std::string&, so addFilePrefix and removeFilePrefix are held to leaving the
    // caller's string alone.
    const std::string name;
    Common::TermsCallback terms;
    eng::Image* image = nullptr;
    eng::Node* node = nullptr;
    eng::Scene* scene = nullptr;
    eng::Size size;
    eng::Rect rect;
    eng::Point point;
    eng::Color3B colour;
    // Named variables rather than literals, because a literal cannot bind to an int& parameter.
    // The pad-size calls below take width and height this way.
    int width = 0;
    int height = 0;
    float x = 0;
    float y = 0;
    Receiver receiver;
    // One selector serves every shell call below that takes a callback. It is always passed right
    // after &receiver, since a member function pointer is useless without the object to call it
    // on.
    const SEL_ActionCallback reply = actioncallback_selector(Receiver::onReply);

    // RESULT puts the type that callers rely on next to the call, while CALL is for operations
    // whose result is void or is not used. When a service changes its return type on purpose, the
    // type written here has to change with it, and so do the places that use the result.
    RESULT(bool, CommonPaint::checkColoringImageIsBlank(image, 3, false));
    RESULT(bool, Common::checkNeedAgreeUserTermsOfService(terms));
    RESULT(TZSprite*, CommonToolkit::createBottomToolbarBgSprite());
    RESULT(TZLayer*, CommonToolkit::createColoringBottomToolbarBgLayer(255));
    // fixPadSize is called in two forms, with separate width and height and with one eng::Size.
    // Both lines are needed, because either form could disappear while the other still compiles.
    CALL(Common::fixPadSize(width, height));
    CALL(Common::fixPadSize(size));
    // The ByHeight and ByWidth forms take the same five arguments, so a mix-up between them at a
    // call site would compile. Only the function name tells them apart.
    CALL(Common::fixPadSizeInMinMaxByHeight(width, height, 1.5f, 256, 1024));
    CALL(Common::fixPadSizeInMinMaxByWidth(width, height, 1.5f, 256, 1024));
    RESULT(eng::Size, Common::getAdsSize());
    RESULT(int, Common::getAppVersionNameAsNumber());
    RESULT(std::string, Common::getDialogSliderFileName());
    RESULT(std::string, Common::getDialogSliderLightFileName());
    RESULT(std::string, Common::getDialogSliderButtonFileName());
    RESULT(std::string, Common::getDialogTopFileName());
    RESULT(std::string, Common::getDialogBottomFileName());
    CALL(Common::getPadSizeMinMax(true, width, height));
    RESULT(eng::Size, Common::getPictureThumbSize());
    RESULT(std::string, Common::getSkinForToolsFileName());
    RESULT(int, Common::getSkinForToolsUsedArchiveNo());
    RESULT(int, Common::getSkinToolsServerPicIdInt());
    RESULT(int, Common::getHomeBgServerPicIdInt());
    RESULT(bool, Common::isHdBySize(width, height));
    CALL(Common::removeUnusedTextureDelay());
    CALL(Common::useDefaultSkinForTools());
    CALL(CommonPaint::useImageAsSkinForTools(image, 7));
    CALL(Common::useImportImageAsSkinForTools(7));

    // GLOBAL pairs a variable with its declared type. Use it for variables that can be written;
    // the two constants further down are checked in another way.
    GLOBAL(float, OPENGL_VER);
    GLOBAL(int, OPENGL_TEXTURE_MAX_SIZE);
    GLOBAL(int, OPENGL_TEXTURE_UNITS_COUNT);
    GLOBAL(float, TO_SCALE_WIDTH);
    GLOBAL(float, TO_SCALE_WIDTH_IF_LT_I5);
    // decltype of a plain name gives its declared type with the const kept, so the comparison must
    // be with const bool. With plain bool it would fail even though the constant is right. The
    // second argument is the message, which puts the constant's name in the build error.
    static_assert(std::is_same<decltype(UI_BG_WHITE), const bool>::value, "UI_BG_WHITE");
    static_assert(std::is_same<decltype(UI_COLOR), const eng::Color3B>::value, "UI_COLOR");
    // decltype does not evaluate its operand, so the asserts above pass with a mere declaration.
    // This assignment really reads UI_COLOR and so needs its definition as well. It also gives
    // colour a value for the makeColorString call below.
    colour = UI_COLOR;
    CALL(UI_BG_WHITE);
    GLOBAL(bool, s_isChina);
    GLOBAL(bool, s_isJap);
    GLOBAL(bool, s_isRetinaDevice);
    GLOBAL(bool, s_isRetinaDeviceDefault);
    GLOBAL(bool, s_isRetinaCanvas);
    GLOBAL(float, s_retinaScale);

    CALL(Loading::gotoScene(3));
    {
        // The archive is a local object, not a pointer, so this also needs an accessible default
        // constructor and destructor. The inner braces end its life here and keep the name zip out
        // of the rest of the function.
        miniz_cpp::ZipFile zip;
        RESULT(bool, zip.write(text, text));
        RESULT(bool, zip.save(text));
    }

    RESULT(std::string, TZUtils::addFilePrefix(name, "temp_"));
    // The suffix calls take the separator, the suffix and the extension as separate C strings. The
    // next call passes nullptr where this one passes "jpg", so that parameter has to remain a
    // pointer: a null pointer must never be turned into a std::string.
    RESULT(std::string, TZUtils::addFileSuffix(path, "_", "photo", "jpg", false));
    RESULT(std::string,
           TZUtils::addFileSuffixIfNotExistSwapPngJpg(path, "_", "copydraw", nullptr, false));
    RESULT(std::string, TZUtils::callaction_retstr(5, path));
    CALL(TZUtils::callaction_void(17, path));
    // The target and the selector are two separate arguments here, in that order. The dialog,
    // camera and screen-record calls below use the same pair, so a change to SEL_ActionCallback
    // reaches all of them.
    CALL(TZUtils::callaction_void_callback(27, 1, path, &receiver, reply));
    // The L suffix makes the interval a long, the same type getSystemSeconds returns below.
    RESULT(bool, TZUtils::canClick("menu", 1000L));
    CALL(TZUtils::captureScreenFromImage(image, true));
    CALL(TZUtils::captureScreenFull(scene, true, false));
    RESULT(std::string, TZUtils::changeFileExt(text, "png"));
    RESULT(bool, TZUtils::copyFile(path, path));
    {
        // The list comes back as a bare char** that carries no length, so the caller must remember
        // the count and give the same one to deleteFileList. Here both calls use 3. A different
        // number at the second call would compile just as well, which makes this pairing a rule
        // for callers to keep.
        char** list = TZUtils::createFileList("pen", 3, 1, 2);
        TZUtils::deleteFileList(list, 3);
    }
    RESULT(std::string, TZUtils::createFileName(path, 7, 3, nullptr));
    CALL(TZUtils::deleteFile(text));
    CALL(TZUtils::facebookUploadPhoto(path, nullptr, nullptr));
    RESULT(bool, TZUtils::fileExists(path));
    RESULT(int, TZUtils::getDeviceCpuCoreCount());
    RESULT(eng::Size, TZUtils::getDeviceScreenFullSize());
    RESULT(int, TZUtils::getDeviceTotalMemory());
    RESULT(std::string, TZUtils::getFileExt(path));
    RESULT(eng::Image*, TZUtils::getLastScreenShotImage());
    RESULT(eng::Texture2D*, TZUtils::getLastScreenShotTexture());
    // The key-value getters take a default as second argument, and its type matches the result: a
    // bool for the Bool form and an int for the Int form.
    RESULT(bool, TZUtils::getPlatformKeyValueBool("disCustomizeBg", false));
    RESULT(int, TZUtils::getPlatformKeyValueInt("pubInterval", 600));
    RESULT(eng::Rect, TZUtils::getSafeAreaInset());
    // Seconds are a long, but millisecond below returns int64_t. The two are not interchangeable
    // everywhere, because long has 32 bits on some platforms, where a millisecond clock stored in
    // it would overflow after about 25 days (2,147,483,647 ms).
    RESULT(long, TZUtils::getSystemSeconds());
    RESULT(std::string, TZUtils::getSystemYMDHMS());
    RESULT(std::string, TZUtils::getSystemTimeDisplay());
    RESULT(std::string, TZUtils::getTemporaryFolderPath());
    RESULT(std::string, TZUtils::getWritableFolderPath("saved"));
    CALL(TZUtils::hideAds());
    RESULT(bool, TZUtils::isAdsReallyVisible());
    RESULT(bool, TZUtils::isScreenRecordAvailable());
    RESULT(std::string, TZUtils::makeColorString(colour));
    RESULT(eng::Color3B, TZUtils::parseColorString(path));
    // The result type is left unnamed here. What counts is that it can be passed straight to
    // parsePositionString, which the line two below checks by nesting the calls.
    CALL(TZUtils::makePositionString(point));
    // Parsing gives two numbers, so they come back through float pointers. The C-string form and
    // the string form write to the same pair of variables.
    CALL(TZUtils::parsePositionCString(path, &x, &y));
    CALL(TZUtils::parsePositionString(TZUtils::makePositionString(point), &x, &y));
    RESULT(int64_t, TZUtils::millisecond());
    CALL(TZUtils::openURLInInnerWebView(path, false, false));
    CALL(TZUtils::playEffect("selected", false));
    RESULT(float, TZUtils::radianToDegree(x));
    RESULT(int, TZUtils::randomInt(10));
    CALL(TZUtils::randomize());
    CALL(TZUtils::rectInvertX(rect, x));
    CALL(TZUtils::rectInvertY(rect, y));
    CALL(TZUtils::releaseInnerWebView());
    CALL(TZUtils::releaseLastScreenShot());
    RESULT(std::string, TZUtils::removeFilePrefix(name, "temp_"));
    RESULT(std::string, TZUtils::removeFileSuffix(text, "_"));
    RESULT(bool, TZUtils::renameFile(text, text));
    RESULT(bool, TZUtils::replace(text, "{0}", "1"));
    RESULT(float, TZUtils::runtime2AndroidPoint(x));
    CALL(TZUtils::setNodeAnchorPoint(node, point));
    CALL(TZUtils::setNodeAnchorPoint2(node, point));
    CALL(TZUtils::setNodeAnchorPointCenterTwoWorldPos(node, point, point));
    // The target and selector stand in the middle of this long list, with bools on both sides.
    // Swapping two neighbouring bools still compiles, so check their order against the declaration
    // when editing a call like this.
    CALL(
        TZUtils::showARCamera(6516, path, true, false, true, false, &receiver, reply, false, path));
    // '0' is a char, not a string or the number 0. As an integer it would be 48, so the quotes
    // matter wherever the parameter is numeric.
    CALL(TZUtils::showInputDialog("Input", path, 1, &receiver, reply, '0', 7, false));
    CALL(TZUtils::showMessage(path));
    CALL(TZUtils::showMessage3Buttons(path, 1, &receiver, reply, true));
    CALL(TZUtils::showMessageButtonItems(path, 1, &receiver, reply));
    CALL(TZUtils::showMessageYesNo(path, 1, &receiver, reply));
    CALL(TZUtils::showWaitting(path, path, 1.5f));
    CALL(TZUtils::hideWaitting());
    RESULT(std::vector<std::string>, TZUtils::splitNumRange(text));
    CALL(TZUtils::startScreenRecord(1, &receiver, reply));
    RESULT(bool, TZUtils::startWith(text, "a"));
    RESULT(bool, TZUtils::endWith(text, "a"));
    CALL(TZUtils::stopScreenRecord(false));
    RESULT(std::string, TZUtils::stringAddInt(path, 7, 3));
    // The format and its argument must agree, as with printf: "%d" goes with an int. Passing a
    // std::string object through C variadic arguments would not be valid, so callers use c_str()
    // for "%s".
    RESULT(std::string, TZUtils::stringFormat("%d", 1));
    CALL(TZUtils::trim(text));
    RESULT(float, TZUtils::twoPointRadianNormal(point, point));
    CALL(TZUtils::umengEvent1(path, path));
}

// The objects come from the caller, as they would in the scene.
void callPaintingEngineServices(TZCanvas* canvas, TZCanvasRender* render, TZCanvasBuffer* buffer,
                                TZCanvasCCTouch* touch, TZPen* pen, PenEx* penEx,
                                TZVisitTexture* visitor, TZVisitTextureTransform* shifted,
                                TZSpriteShaderHueValue* hue) {
    // As in the function above, these locals only supply types. One image variable stands for
    // source, mask and target alike, so the fill calls below check how many arguments there are
    // and of what type, but not their meaning: two image parameters that trade places would still
    // compile.
    eng::Image* image = nullptr;
    eng::Node* node = nullptr;
    eng::Sprite* sprite = nullptr;
    eng::Texture2D* texture = nullptr;
    eng::RenderTexture* renderTexture = nullptr;
    eng::Array* undoArray = nullptr;
    eng::Array* cacheArray = nullptr;
    eng::Array* redoArray = nullptr;
    unsigned char* pixels = nullptr;
    unsigned char* visited = nullptr;
    eng::Rect rect;
    eng::Point point;
    eng::Color3B colour;
    eng::Color4B rgba;
    COLOR_HSB hsb;
    COLOR_HSL hsl;
    TZStack<TZPoint> stack;
    GLuint frameBuffer = 0;
    GLuint pbo = 0;
    Receiver receiver;

    // These switches are static members, so one value holds for every canvas or pen in the
    // process. Code that changes one for a single operation has to put the old value back
    // afterwards.
    GLOBAL(bool, TZCanvas::s_globalPausedPushUndo);
    GLOBAL(bool, TZCanvas::s_globalForceRecreateTextureWhenUndo);
    GLOBAL(bool, TZCanvas::s_globalSimulatePencilFixBug216);
    GLOBAL(bool, PenEx::s_replacePen16AsNormalX);
    GLOBAL(bool, PenExSalixLeaf::s_antiAliasWhenBlur1);
    GLOBAL(bool, PenExSalixLeaf::s_isSolid);
    GLOBAL(bool, PenExNormal::s_useTextureNew);
    GLOBAL(bool, PenExGlow::s_drawAsEllipse);

    RESULT(eng::RenderTexture*, penEx->needVisitDualBrushRender());
    // The cast gives the null pointer a type. A bare nullptr converts to any pointer type, so the
    // call would go on compiling if the parameter became a pointer to some other class.
    CALL(penEx->beforeCanvasVisit(true, static_cast<TZVisitTexture*>(nullptr)));
    CALL(penEx->afterCanvasVisit(false, static_cast<TZVisitTexture*>(nullptr)));
    RESULT(PenEx*, PenEx::createPen(16));
    RESULT(int, penEx->getBrushId());
    RESULT(uint8_t, penEx->getDefaultOpacity());
    // The casts compile only while these classes derive from PenEx. static_cast makes no check at
    // run time, so code that does run must know which kind of pen it holds before it uses such a
    // cast.
    RESULT(bool, static_cast<PenExBlurTool*>(penEx)->updateImgaeToTexture(canvas, false));
    CALL(static_cast<PenExHollow*>(penEx)->setPreserveEdgeEnabled(true, false));
    RESULT(bool, static_cast<PenExHollow*>(penEx)->isPreserveEdgeEnabled());
    CALL(static_cast<PenExSalixLeaf*>(penEx)->setIsSolid(true));

    // The canvas: set-up, drawing, read-back and undo.
    CALL(canvas->init());
    RESULT(eng::Size, canvas->getCanvasSize());
    CALL(canvas->setCanvasSize(512, 512, false));
    RESULT(eng::Sprite*, canvas->getCanvasSprite());
    // The leading underscore does not make these two private: they are called here from a free
    // function, so they have to stay accessible outside the canvas class.
    RESULT(TZCanvasRender*, canvas->_newRenderObj());
    RESULT(TZCanvasRender*, canvas->_createRender());
    CALL(canvas->setRenderTextureFilter(GL_LINEAR, GL_NEAREST));
    // Each begin form is followed by its matching end: beginRenderVisit with endRenderVisit, and
    // beginDrawWithClear with endDraw, with drawLine between those two.
    CALL(canvas->beginRenderVisit());
    CALL(canvas->beginRenderVisitWithClear(0, 0, 0, 0));
    CALL(canvas->endRenderVisit(false));
    CALL(canvas->beginDrawWithClear(1, 1, 1, 1));
    CALL(canvas->drawLine(point, point));
    CALL(canvas->endDraw());
    CALL(canvas->clear(0, 0, 0, 0));
    CALL(canvas->clearByDraw(0, 0, 0, 0));
    RESULT(bool, canvas->saveToFile(""));
    // Three forms differ only in the first argument: raw bytes, an image or a canvas buffer. The
    // raw pointer carries no size, so with that form the caller must supply enough memory for the
    // rectangle; 8 by 8 pixels at four bytes each, for example, take 256 bytes.
    RESULT(bool, canvas->readCanvasImage(pixels, false, true, 0, 0, 8, 8));
    RESULT(bool, canvas->readCanvasImage(image, false, true, 0, 0, 8, 8));
    RESULT(bool, canvas->readCanvasImage(buffer, false, false, 0, 0, 8, 8));
    RESULT(bool, canvas->updateWithImageData(pixels, 0, 0, 8, 8, 0, false, 0, false, false));
    RESULT(bool, canvas->replaceWithImage(image, false));
    RESULT(bool, canvas->replaceWithImage(buffer, false));
    // A lambda without captures converts both to std::function and to a plain function pointer, so
    // this line pins the eng::Node* parameter and not how the callback is stored.
    CALL(canvas->setOnCanvasTextureSwap([](eng::Node*) {}));
    RESULT(TZPen*, canvas->getPen());
    CALL(canvas->setPen(pen));
    // The two push calls report differently. This one takes the caller's pixels and gives a bool,
    // while pushUndoWaitWrite takes no pixels and returns a TZCanvasBuffer*.
    RESULT(bool, canvas->pushUndo(pixels, true));
    RESULT(TZCanvasBuffer*, canvas->pushUndoWaitWrite(true));
    CALL(canvas->clearRedo());
    CALL(canvas->clearUndo(true));
    CALL(canvas->clearUndoAndReleaseCache(false));
    RESULT(eng::Point, canvas->convertTouchToNodeSpace(touch));
    // One undo, one cache and one redo array shared by every layer canvas of a picture.
    RESULT(bool, canvas->enableUndo(true, 3u, undoArray, cacheArray, redoArray));
    RESULT(eng::Image*, canvas->getCanvasImageNew(true, false));
    // Undo has six arguments, among them a rectangle and a pixel pointer, while redo has to be
    // callable with none. The two are therefore not mirror images at the call site.
    RESULT(bool, canvas->undo(true, false, &rect, pixels, true, true));
    RESULT(bool, canvas->redo());
    CALL(canvas->setUseOldUndoRedoLogic(false));

    // Touch drawing, its modes and its callbacks.
    RESULT(bool, canvas->isTouchDrawing());
    CALL(canvas->setIsTouchDrawing(false));
    RESULT(bool, canvas->isTouchDrawPaused());
    CALL(canvas->pauseTouchDraw());
    CALL(canvas->resumeTouchDraw());
    // The expected type is a reference to const, so the caller gets no copy of its own. Copy the
    // point before any call that may change or destroy what it refers to.
    RESULT(const eng::Point&, canvas->getLastTouchDrawingPoint());
    CALL(canvas->setTouchDrawEnabled(true, false, true, false));
    CALL(canvas->setTouchDrawEnabled2(true));
    CALL(canvas->setTouchDrawPriority(-120));
    CALL(canvas->setTouchDrawSwallowsTouches(true));
    // static_cast turns a pointer to a Receiver member into one to a member of its base class only
    // if the parameters and the result match exactly. A C-style cast would also accept a wrong
    // signature, and the mistake would show only when the callback is called.
    CALL(canvas->setOnTouchDrawAble(&receiver,
                                    static_cast<SEL_TZCanvasDrawAble>(&Receiver::onDrawAble)));
    CALL(canvas->setOnTouchDrawing(&receiver,
                                   static_cast<SEL_TZCanvasTouch>(&Receiver::onDrawTouch)));
    // The drawing and draw-end callbacks share the type SEL_TZCanvasTouch, so one handler fits
    // both.
    CALL(canvas->setOnTouchDrawEnd(&receiver,
                                   static_cast<SEL_TZCanvasTouch>(&Receiver::onDrawTouch)));
    CALL(canvas->setDrawOnTouchEnded(true));
    CALL(canvas->setHowManyTouchSmoothPointsStartDraw(4));
    CALL(canvas->setOneTouchDrawOnce(true));
    RESULT(bool, canvas->getOneTouchDrawOnce());
    CALL(canvas->setTouchDrawDefault());
    RESULT(int, canvas->getShakeCorrection());
    RESULT(bool, canvas->isShakeCorrection());
    CALL(canvas->setShakeCorrection(3));
    CALL(canvas->setTouchDrawStraightLine(true));
    RESULT(bool, canvas->isTouchDrawStraightLine());
    CALL(canvas->setTouchDrawBezier(true, true));
    // Called with and without an argument on purpose, since callers use both. Removing a default
    // value or an overload would leave one of these two lines without a match.
    RESULT(bool, canvas->isTouchDrawBezier(true));
    RESULT(bool, canvas->isTouchDrawBezier());
    RESULT(bool, canvas->isTouchDrawBezierBegan());
    RESULT(bool, canvas->undoBezierPoint());
    RESULT(bool, canvas->redoBezierPoint());
    CALL(canvas->clearBezierRedo());
    CALL(canvas->setTouchDrawRectMode(true));
    RESULT(bool, canvas->isTouchDrawRectMode());
    CALL(canvas->setTouchDrawCircleMode(true));
    RESULT(bool, canvas->isTouchDrawCircleMode());
    RESULT(bool, canvas->getDrawRectCircleAsSolid());
    CALL(canvas->setDrawRectCircleAsSolid(true));
    CALL(canvas->setTouchDrawBezierSelectPointRadius(20));
    CALL(canvas->setTouchDrawBezierShowPoint("point.png", 10));
    CALL(canvas->setTouchDrawBezierShowPointEnabled(true));
    RESULT(bool, canvas->isTouchDrawBezierShowPointEnabled());
    CALL(canvas->setTouchDrawBezierCurvature(5));
    RESULT(int, canvas->getTouchDrawBezierCurvature());
    CALL(canvas->setTouchDrawBezierSupportSimulatePencil(true));
    CALL(canvas->setTouchDrawBezierFirstPointDrawLine(true));
    CALL(canvas->setTouchDrawBezierPointOffset(point));

    RESULT(bool, buffer->resizeBuffer(8, 8, true, 0));
    // The braces give the last argument the exact type int64_t. A plain 0 is an int and also a
    // null pointer constant, so it would fit far more parameter types.
    CALL(touch->setTouchInfo(1, point, point, point, int64_t{0}));
    RESULT(bool, render->init(8, 8));
    RESULT(eng::Sprite*, render->createNewRenderSprite(texture));
    CALL(render->setTextureFilter(GL_LINEAR, GL_LINEAR));

    // The raster routines of the fills and the read-back helpers.
    CALL(TZGraphics::blendTwoImagePremultipliedAlpha(image, image, true));
    RESULT(eng::Image*, TZGraphics::changeImageHueByRender(image, 0.5f, renderTexture));
    {
        // Variables instead of literals let the four numbers bind to int& parameters. The inner
        // braces keep the short names x, y, w and h out of the rest of the function.
        int x = 0, y = 0, w = 8, h = 8;
        RESULT(bool, TZGraphics::clipImageToVisibleRect(image, 768, 1024, x, y, w, h));
    }
    RESULT(bool, TZGraphics::copyImage(image, image, 0, 0, 0, 0, 0, 0));
    CALL(TZGraphics::copyImageRectToImage(image, image, rect));
    RESULT(eng::Image*, TZGraphics::createNewImage(8, 8, 0));
    CALL(TZGraphics::convertImageToBlackLine(image, image, 0.5f));
    CALL(TZGraphics::fillColorByMask(image, rgba, image, image, rgba));
    CALL(TZGraphics::fillColorGradientByMask(image, rgba, image, image, rgba, rgba, point, 10));
    // The layer-bucket routines work on raw bytes, so width and height travel as separate
    // arguments (8, 8); the image-based fills need none, because an eng::Image is passed instead.
    CALL(TZGraphics::fillColorGradientLayerBucket(pixels, pixels, pixels, 8, 8, rgba, rgba, point,
                                                  10, true));
    CALL(TZGraphics::fillImageByMask(image, rgba, image, image, image, 255, false));
    // The stack, the visited buffer and the rectangle are passed in by the caller, so scratch
    // storage can be reused from one fill to the next. The element type is part of the contract:
    // the stack holds TZPoint, not eng::Point.
    CALL(TZGraphics::floodFillBorderColor(image, image, image, point, rgba, stack, visited, rect));
    CALL(TZGraphics::floodFillBorderColorGradient(image, image, image, point, rgba, rgba, point, 10,
                                                  stack, visited));
    // The HV, Horizontal and Vertical forms take the same argument list, so a caller can change
    // from one to another by changing only the name.
    CALL(TZGraphics::floodFillBorderColorLayerBucketHV(pixels, pixels, 8, 8, point, rgba, 80, stack,
                                                       visited, rect, true));
    CALL(TZGraphics::floodFillBorderColorLayerBucketHorizontal(pixels, pixels, 8, 8, point, rgba,
                                                               80, stack, visited, rect, true));
    CALL(TZGraphics::floodFillBorderColorLayerBucketVertical(pixels, pixels, 8, 8, point, rgba, 80,
                                                             stack, visited, rect, true));
    CALL(TZGraphics::floodFillBorderColorWide(image, image, point, rgba, stack, visited));
    CALL(TZGraphics::floodFillBorderImage(image, image, image, point, stack, visited, image, 255,
                                          rect));
    CALL(TZGraphics::floodFillColorTolerance(pixels, pixels, 8, 8, point, rgba, 10, stack, visited,
                                             rect));
    RESULT(int, TZGraphics::getFloodFillAlphaThreshold());
    RESULT(eng::Color4B, TZGraphics::getImagePointColor(image, 0, 0));
    RESULT(float, TZGraphics::getImageTransparentPercent(image));
    // The frame-buffer-to-frame-buffer blit; glCopyFrameBuffer itself copies into a texture.
    CALL(TZGraphics::glCopyFrameBufferToFrameBuffer(frameBuffer, frameBuffer, 0, 0, 8, 8));
    CALL(TZGraphics::glCopyFrameBufferToPBO(frameBuffer, pbo, 8, 8));
    CALL(TZGraphics::glReadFrameBufferToImage(frameBuffer, pixels, 0, 0, 8, 8));
    RESULT(bool, TZGraphics::glReadPBOToImage(pbo, pixels, 0, 0, 8, 8, 8, 8));
    // The four colour conversions read the first argument and write to the second, so hsb2rgb(hsb,
    // colour) and rgb2hsb(colour, hsb) are opposites. COLOR_HSB and COLOR_HSL are passed to
    // differently named functions and must not be mixed.
    CALL(TZGraphics::hsb2rgb(hsb, colour));
    CALL(TZGraphics::hsl2rgb(hsl, colour));
    CALL(TZGraphics::rgb2hsb(colour, hsb));
    CALL(TZGraphics::rgb2hsl(colour, hsl));
    RESULT(eng::Image*,
           TZGraphics::renderNodeByMipmap(node, 8, 8, renderTexture, renderTexture, 0.0f));
    CALL(TZGraphics::replaceSubImageAsColor(image, image, 10, colour));
    CALL(TZGraphics::setImageAlpha(image, 128));
    CALL(TZGraphics::setImageBackgroundColor(image, colour));
    CALL(TZGraphics::unblendAlpha(image));
    {
        // The pool is one shared instance, so tasks are added to the same object from everywhere.
        // A task passed to it must not outlive what it captures: with captures by reference,
        // runAndWait has to come before those variables go out of scope.
        TZMultiTaskPool* pool = TZMultiTaskPool::sharedInstance();
        pool->addTask([] {});
        pool->runAndWait();
    }

    // The stamp brush.
    CALL(pen->setPenColor(colour, 0));
    // A reference to const, not a copy, whereas getPenSize returns its float by value.
    RESULT(const eng::Color3B&, pen->getPenColor(0));
    RESULT(float, pen->getPenSize(0));
    RESULT(float, pen->getSavedPenSize());
    RESULT(uint8_t, pen->getSavedPenOpacity());
    CALL(pen->setPenPercent(0.5f));
    RESULT(bool, pen->isDualBrush());
    RESULT(bool, pen->isSupportSimulatePencilSize());
    RESULT(bool, pen->isSupportSimulatePencilOpacity());
    RESULT(bool, pen->isDoSimulatePencilSize());
    RESULT(bool, pen->isDoSimulatePencilOpacity());
    CALL(pen->setDoSimulatePencilSize(true));
    CALL(pen->setDoSimulatePencilOpacity(true));
    RESULT(float, pen->getSimulatePencilMinScale());
    CALL(pen->setSimulatePencilMinScale(0.5f));
    CALL(pen->setContinuousLineStartPoint(point));
    RESULT(TZPen*, TZPen::create("pen.png"));
    CALL(pen->setPenSize(2.0f, 0));
    CALL(pen->setPenSizeRandom(1.0f, 2.0f));
    CALL(pen->setDrawStep(2));
    CALL(pen->setDrawStepRandom(1, 3));
    CALL(pen->setPenAutoRotate(true));
    CALL(pen->setRandomPenRotate(true, 90));
    CALL(pen->setRandomRadius(4, 3, true));
    // undoArray is used here only because it is an eng::Array*; the pen's textures have nothing to
    // do with undo.
    CALL(pen->setPenTextures(undoArray, true));
    CALL(pen->setDrawingSizeOffset(2));
    CALL(pen->saveCurrentProperties());
    CALL(pen->setDrawOnTouchEnded(true));
    CALL(pen->setSupportSimulatePencilSize(true));
    RESULT(int, pen->getPenTextureSize());
    // The rectangle comes back through the pointer and the bool is separate, so a caller should
    // test the bool before using the rectangle.
    RESULT(bool, pen->getDrawedRect(&rect));
    CALL(pen->clearDrawedRect());

    // Shaders and the whole-target texture drawers.
    RESULT(TZShaderBGWhiteProgram*, TZShaderBGWhiteProgram::create());
    RESULT(TZSpriteShaderGray*, TZSpriteShaderGray::createWithTexture(texture));
    {
        // The factory has to return the derived class, not TZSpriteShader*, because callers go on
        // to use setHueValue without a cast.
        RESULT(TZSpriteShaderHueValue*, TZSpriteShaderHueValue::createWithTexture(texture));
        RESULT(bool, hue->initWithFile("picture.png"));
        CALL(hue->setHueValue(0.5f));
        // The cast makes name lookup start in TZSpriteShader, so the base class itself must offer
        // setMaskTexture. Called directly on hue, a function of the same name in the derived class
        // would hide it.
        CALL(static_cast<TZSpriteShader*>(hue)->setMaskTexture(texture));
    }
    RESULT(TZSpriteShaderColor*, TZSpriteShaderColor::createWithTexture(texture));
    RESULT(TZSpriteShaderColorOld*, TZSpriteShaderColorOld::createWithTexture(texture));
    {
        RESULT(TZVisitTexture*, TZVisitTexture::create());
        RESULT(TZVisitTexture*, TZVisitTexture::create(texture));
        RESULT(bool, visitor->init(texture));
        CALL(visitor->setFlipY(true));
        CALL(visitor->setOpacity(128));
        // These factors suit colours already multiplied by their alpha: the result is source +
        // destination × (1 − source alpha). White at alpha 128 is stored as 128, and over a
        // destination of 200 it gives 128 + 200 × (1 − 128/255), about 228. The comma between the
        // braces does not split the macro argument because it lies inside the call's parentheses.
        CALL(visitor->setBlendFunc(eng::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
        RESULT(const char*, TZVisitTexture::getDefaultShaderVert());
        CALL(visitor->reset(false, true, colour, 255,
                            eng::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
        CALL(visitor->resetAsDefault());
        // visit is called in three forms: with nothing, with a texture and with a sprite plus two
        // flags. TZVisitTextureTransform below adds one that takes a point as well.
        CALL(visitor->visit());
        CALL(visitor->visit(texture));
        CALL(visitor->visit(sprite, false, true));
        RESULT(TZVisitTextureTransform*, TZVisitTextureTransform::create());
        CALL(shifted->visit(texture, point));
    }
}
