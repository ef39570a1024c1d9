#pragma once
// TZUtils services with state of their own: the platform key-value store on the Java side
// (tz_utils_key_value.cpp), the fetch of the online parameters into it
// (tz_utils_online_parameters.cpp) and the one last screenshot (tz_utils_screenshot.cpp).
// Main thread only.

#include "engine/core/geometry.h"

#include <cstdint>
#include <string>

namespace eng {
class HttpRequest;
class Image;
class Node;
class RenderTexture;
class Scene;
class Texture2D;
} // namespace eng

class TZUtilsServices {
public:
    // Action codes: the album folder query, and the two notices that a picture was written
    // into the album (what each does is the Java side's business).
    static constexpr int kActionAlbumFolder = 5;
    static constexpr int kActionAlbumPictureAdded = 17;
    static constexpr int kActionAlbumPictureScan = 34;
    // The platform key-value store: read, write "[$]key=value", clear, remove.
    static constexpr int kActionGetPlatformKeyValue = 106;
    static constexpr int kActionSetPlatformKeyValue = 112;
    static constexpr int kActionClearPlatformKeyValue = 113;
    static constexpr int kActionRemovePlatformKeyValue = 114;

    // Platform key-value store. An empty answer means the key has no value. Writes are sent as
    // queries whose answers are ignored.

    // The value, or `defaultValue` when the answer is empty.
    static std::string getPlatformKeyValue(const char* key, const char* defaultValue = "");
    // The default when empty, else the value's leading decimal number (0 for a text without
    // one).
    static int getPlatformKeyValueInt(const char* key, int defaultValue);
    // Default true: true unless the value is exactly "false". Default false: true only for
    // exactly "true".
    static bool getPlatformKeyValueBool(const char* key, bool defaultValue);
    // Sends key=value, prefixed by "$" with the mark.
    static void setPlatformKeyValue(const char* key, const char* value, bool mark = false);
    static void setPlatformKeyValueInt(const char* key, int value, bool mark = false);
    // "disadsp", 1 while the home screen waits for the privacy consent, 0 after; marked.
    static void setPlatformKeyValueDisSplash(bool waiting);
    static void removePlatformKeyValue(const char* key);
    static void clearPlatformKeyValue();

    // Online parameters.

    // Appends "Referer: " + the referrer after the request's headers. The referrer is the URL,
    // or with `siteRoot` the URL up to and including the first '/' at index 10 or later (the
    // whole URL when there is none).
    static void setCURLHttpRequestReferer(eng::HttpRequest* request, const std::string& url,
                                          bool siteRoot);
    // Starts a fetch of key=value lines into the store unless one runs: the main URL, retried
    // once, then the alternate twice. While a fetch runs every request of the shared HTTP
    // client has the connect and read time-outs 5 s and 10 s; the earlier ones come back when
    // the fetch's last request is gone.
    static void updateOnlineParameters(const std::string& mainUrl, const std::string& alternateUrl);
    // False and 0 at start and from the start of every fetch; true and the wall-clock ms
    // (TZUtils::millisecond) once one succeeded.
    static bool isUpdateOnlineParametersSuccess();
    static int64_t getUpdateOnlineParametersSuccessTime();

    // Screenshots: at most one "last screenshot", pixels or a source file. Its texture lives
    // in the texture cache under kLastScreenShotKey.
    static constexpr const char* kLastScreenShotKey = "_K_TZ_SC";

    // Drops the image, the texture under the key and a source file's cached texture.
    static void releaseLastScreenShot();
    // The render texture's content turned upright. With `cache` the texture under the key is
    // returned, else null (as for every capture below).
    static eng::Texture2D* captureScreen(eng::RenderTexture* renderTexture, bool cache);
    // The node drawn alone into a render texture of `rect` (design points; a zero width is
    // the visible area), in device pixels with `devicePixel`. The node's scale, position and
    // anchor are put back. s_isCaptureScreen is set only while the node is drawn.
    static eng::Texture2D* captureScreen(eng::Node* node, const eng::Rect& rect, bool devicePixel,
                                         bool cache);
    static eng::Texture2D* captureScreen(eng::Node* node, bool devicePixel, bool cache);
    // Keeps `image` (one reference added).
    static eng::Texture2D* captureScreenFromImage(eng::Image* image, bool cache);
    // Remembers the file and returns its texture from the texture cache (null when it cannot
    // be loaded).
    static eng::Texture2D* captureScreenFromFile(const std::string& file);
    // The scene drawn into a frame buffer of its own at the GL view's frame size (RGBA8 colour,
    // 8-bit stencil), every binding put back. Rows bottom first, or top first with `flip`.
    static eng::Texture2D* captureScreenFull(eng::Scene* scene, bool flip, bool cache);
    // The image's texture (cached under the key when not yet), else the source file's cached
    // texture, else null.
    static eng::Texture2D* getLastScreenShotTexture();
    static eng::Image* getLastScreenShotImage();
    // Writes PNG or JPEG by the path's extension; `jpeg` drops alpha. With `unpremultiply` a
    // straight-alpha copy is written and the kept image stays premultiplied. A source file is
    // converted when `jpeg` is set and it is a ".png", else copied. False when nothing was
    // written or there is no last screenshot.
    static bool saveLastScreenShot(const std::string& path, bool jpeg, bool unpremultiply);
    // Into the temporary folder as "temp.jpg" or "temp.png"; the path, or "" when nothing was
    // saved.
    static std::string saveLastScreenShot(bool jpeg, bool unpremultiply);
    // Into the album folder (query 5 with the album name) as "%Y%m%d%H%M%S" local time +
    // ".jpg" or ".png", with "-1", "-2", ... before the extension when that name is taken;
    // then 17 and 34 with the path. False, and no 17 or 34, when nothing was written.
    static bool saveLastScreenShotToSystemAlbum(const char* album, bool jpeg, bool unpremultiply);
    // folder + "/" + name + extension when nothing is there, else with "-1", "-2", ... before
    // the extension: the album's names, so that a second save never overwrites the first.
    static std::string freeAlbumPath(const std::string& folder, const std::string& name,
                                     const std::string& extension);

    // No fetch and no screenshot: the state of a fresh process (tests, between cases).
    static void resetServicesForTests();

protected:
    TZUtilsServices() = delete;

private:
    static eng::Texture2D* keepImage(eng::Image* image, bool cache);

    static eng::Image* last_screenshot_image;
    static std::string last_screenshot_fromfilename;
};
