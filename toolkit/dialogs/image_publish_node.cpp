// ImagePublishNode: the publish page, the three upload routes, the final post, the retries and
// the waiting dialog.

#include "toolkit/dialogs/image_publish_node.h"

#include "app/base/app_globals.h"
#include "app/codecs/image_size.h"
#include "app/codecs/json.h"
#include "app/services/common.h"
#include "app/utils/tz_utils.h"
#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/nodes/tz_button.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/weak_ref.h"
#include "engine/io/user_default.h"
#include "engine/net/http_client.h"
#include "engine/net/http_request.h"
#include "engine/net/http_response.h"
#include "engine/scene/action_interval.h"
#include "engine/scene/director.h"

#include <climits>
#include <ctime>

namespace {

constexpr const char* kPageAsset = "web/publish.html";
constexpr const char* kPageFile = "publish.html";
constexpr const char* kCancelImage = "imgs/coloring/publish_cancel.png";
constexpr const char* kSpinnerImage = "imgs/coloring/loading.png";
constexpr int kCancelTouchPriority = -129;
constexpr uint8_t kCancelPressedOpacity = 50;
constexpr uint8_t kDialogMaskOpacity = 200;
constexpr int kShowAtOnce = 11;
constexpr float kSpinnerRise = 100;
constexpr const char* kSuccessBody = "success.";
// The gallery id follows "success." and one more character.
constexpr size_t kGalleryIdOffset = 9;

const char* abortText() {
    return TZUtils::byLanguage("Abort|Are you sure cancel post?|Abort|Continue",
                               "放弃|确定要取消发布吗？|放弃|继续",
                               "中止|投稿をキャンセルしますか？|中止|続ける");
}

const char* successText() {
    return TZUtils::byLanguage("Success|Successfully posted!", "成功|发布成功！",
                               "成功|投稿しました！");
}

const char* retryHead() {
    return TZUtils::byLanguage("Error|Upload failed, try again?", "错误|上传失败，是否重试？",
                               "エラー|アップロードに失敗しました。再試行しますか？");
}

// An empty folder stays empty instead of becoming "/", so isAppFile can tell a missing folder from
// a real one.
std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// The decimal digits at the start of text, within the int range; false for none or too many.
bool leadingDigits(const std::string& text, int& value) {
    long long number = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Reading stops at the first other character, so "123abc" gives 123 and "abc" gives
        // nothing. The bound is tested after each digit, which keeps number far below the limit of
        // long long.
        number = number * 10 + (text[i] - '0');
        if (number > INT_MAX) {
            return false;
        }
    }
    if (i == 0) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

} // namespace

ImagePublishNode* ImagePublishNode::create() {
    auto* node = new ImagePublishNode();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

ImagePublishNode::ImagePublishNode() = default;

// The files handed to startPublish are this node's to delete. That waits for the end of the node,
// since uploads and retries read them again by path.
ImagePublishNode::~ImagePublishNode() {
    deletePublishFiles();
}

// Tells by text alone whether path lies below the temporary or the writable folder. Deletion and
// upload both depend on it: a path outside is neither removed nor sent. Paths that step through
// ".." fail, since "/tmp/app/../other" begins with "/tmp/app/" but leads elsewhere.
bool ImagePublishNode::isAppFile(const std::string& path) {
    if (path.empty() || path[0] != '/' || path.find("/../") != std::string::npos ||
        path.find("/./") != std::string::npos || path.compare(path.size() - 3, 3, "/..") == 0) {
        return false;
    }
    for (const std::string& folder : {withSlash(TZUtils::getTemporaryFolderPath()),
                                      withSlash(TZUtils::getWritableFolderPath(nullptr))}) {
        // The folder ends in a slash here, so "/tmp/app/" does not match "/tmp/apple/x". Sizes of
        // 0 and 1 are passed over because each absolute path would match "" or "/". The folder
        // itself is no match, as path must be longer.
        if (folder.size() > 1 && path.size() > folder.size() &&
            path.compare(0, folder.size(), folder) == 0) {
            return true;
        }
    }
    return false;
}

void ImagePublishNode::deletePublishFiles() {
    for (const std::string* path : {&m_picPath, &m_linePath, &m_replayPath}) {
        if (path->empty()) {
            continue;
        }
        if (isAppFile(*path)) {
            TZUtils::deleteFile(*path);
        } else {
            eng::log("publish: %s lies outside the application's folders and is kept",
                     path->c_str());
        }
    }
}

// Stores the whole description first, because the page url, the uploads and the post are built
// from these members later, after the user has answered. m_comment is left alone, so a comment
// kept from a failed attempt goes to the page again.
void ImagePublishNode::startPublish(const std::string& picPath, const std::string& linePath,
                                    const std::string& replayPath, int imgType, int imgFrom,
                                    int lineNo, int localLineNo, bool importFromPaint,
                                    bool paintMandala, bool paintMakeCopy, bool paintMakeCopy2,
                                    bool paintAvatarFrame, bool collPaintPartake, bool isHd,
                                    int fillTimes, int paintTimes, int topperCount,
                                    int spendSeconds, const std::string& aniJson, bool cusBg) {
    m_picPath = picPath;
    m_linePath = linePath;
    m_replayPath = replayPath;
    m_imgType = imgType;
    m_imgFrom = imgFrom;
    m_lineNo = lineNo;
    m_localLineNo = localLineNo;
    m_importFromPaint = importFromPaint;
    m_paintMandala = paintMandala;
    m_paintMakeCopy = paintMakeCopy;
    m_paintMakeCopy2 = paintMakeCopy2;
    m_paintAvatarFrame = paintAvatarFrame;
    m_collPaintPartake = collPaintPartake;
    m_isHd = isHd;
    m_fillTimes = fillTimes;
    m_paintTimes = paintTimes;
    m_topperCount = topperCount;
    m_spendSeconds = spendSeconds;
    m_aniJson = aniJson;
    m_cusBg = cusBg;
    m_running = true;
    TZUtils::umengEvent0("PublishClick");
    // The answer can come after this node is gone; the weak reference then turns the callback into
    // a no-op.
    eng::WeakRef<ImagePublishNode> self(this);
    const bool asked =
        Common::checkNeedAgreeUserTermsOfService([self](int, const std::string& answer) {
            if (self && answer == "Y") {
                self->openPublishPage();
            }
        });
    if (!asked) {
        openPublishPage();
    }
}

// Returns the path of the copied page, or an empty string on failure, which openPublishPage takes
// as the end of the run.
std::string ImagePublishNode::preparePublishHtmlFile() {
    const std::string folder = TZUtils::getTemporaryFolderPath();
    if (folder.empty()) {
        eng::log("publish: no temporary folder, the publish page cannot be opened");
        return std::string();
    }
    const std::string path = withSlash(folder) + kPageFile;
    if (!TZUtils::copyFile(kPageAsset, path)) {
        eng::log("publish: cannot copy %s to %s", kPageAsset, path.c_str());
        return std::string();
    }
    return path;
}

// An unreadable picture gives 0 by 0 rather than an error; the url builders then get those zeros
// and the run goes on.
void ImagePublishNode::getPublicPicSize(int& width, int& height) const {
    zvt::ImageSize size;
    if (size.loadImage(m_picPath)) {
        width = static_cast<int>(size.width);
        height = static_cast<int>(size.height);
    } else {
        width = 0;
        height = 0;
    }
}

void ImagePublishNode::openPublishPage() {
    const std::string page = preparePublishHtmlFile();
    int width = 0;
    int height = 0;
    getPublicPicSize(width, height);
    const std::string url = Common::getPublishUrl(
        m_isHd, m_imgType, m_imgFrom, m_lineNo, m_localLineNo, m_importFromPaint, m_paintMandala,
        m_paintMakeCopy, m_paintMakeCopy2, m_paintAvatarFrame, m_fillTimes, m_paintTimes,
        m_topperCount, m_spendSeconds, m_cusBg, width, height);
    if (page.empty() || url.empty()) {
        eng::log("publish: no gallery host is configured or no page, nothing is published");
        endPublication(false);
        return;
    }
    // The comment is encoded because a raw "&" in it would begin a new query field. The callback
    // is handed over before the page opens, and the page's answer comes back to onActionCallback
    // under kTagPublishPage.
    TZUtils::callaction_void_callback(kTagPublishPage, kTagPublishPage,
                                      url + "&comment=" + TZUtils::urlDataEncode(m_comment), this,
                                      actioncallback_selector(ImagePublishNode::onActionCallback));
    TZUtils::openURLInInnerWebView(page.c_str(), false, false);
}

// The answer names a command, then a separator, then fields split by that separator, so commas in
// the fields are plain text. In "publishPostPic,|,me|hi|1|10cat|k|x" the separator is "|", the
// user name "me", the comment "hi" and the replay flag on. "10cat" sets toTessolune, leaves
// toLibrary off and gives the category "cat"; "k" is the key prefix and "x" the other parameters.
// A false return leaves out untouched.
bool ImagePublishNode::parsePageAnswer(const std::string& answer, PageAnswer& out) {
    const size_t first = answer.find(',');
    if (first == std::string::npos) {
        return false;
    }
    const size_t second = answer.find(',', first + 1);
    if (second == std::string::npos) {
        return false;
    }
    const std::string separator = answer.substr(first + 1, second - first - 1);
    // An empty separator would be found at once at every position, giving empty fields and a
    // cursor that never moves.
    if (separator.empty()) {
        return false;
    }
    PageAnswer result;
    result.command = answer.substr(0, first);
    size_t cursor = second + 1;
    // The next field up to the separator; false when no separator follows.
    const auto field = [&](std::string& value) {
        const size_t end = answer.find(separator, cursor);
        if (end == std::string::npos) {
            return false;
        }
        value = answer.substr(cursor, end - cursor);
        cursor = end + separator.size();
        return true;
    };
    if (!field(result.userName) || !field(result.comment)) {
        return false;
    }
    std::string replay;
    if (!field(replay)) {
        // The third field runs to the end: the rest keep their defaults.
        replay = answer.substr(cursor);
        result.replayFlag = !replay.empty() && replay[0] == '1';
        out = result;
        return true;
    }
    result.replayFlag = !replay.empty() && replay[0] == '1';
    std::string destinations;
    const bool more = field(destinations);
    if (!more) {
        destinations = cursor <= answer.size() ? answer.substr(cursor) : "";
    }
    result.toTessolune = !destinations.empty() && destinations[0] == '1';
    result.toLibrary = destinations.size() > 1 && destinations[1] == '1';
    result.toCategory = destinations.size() > 2 ? destinations.substr(2) : "";
    if (more) {
        if (!field(result.keyPrefix)) {
            result.keyPrefix = answer.substr(cursor);
        } else {
            result.otherParams = answer.substr(cursor);
        }
    }
    out = result;
    return true;
}

// Entry point for the page's answer and for the message boxes, told apart by tag. A null answer
// becomes an empty string, which does not abort a running upload and ends the run at a retry
// question.
void ImagePublishNode::onActionCallback(int tag, const char* answer) {
    const std::string reply = answer != nullptr ? answer : "";
    switch (tag) {
    case kTagPublishPage: {
        PageAnswer page;
        if (!parsePageAnswer(reply, page)) {
            eng::log("publish: the page's answer has not the expected form, ignored");
            return;
        }
        m_userName = page.userName;
        m_comment = page.comment;
        m_replayFlag = page.replayFlag;
        m_toTessolune = page.toTessolune;
        m_toLibrary = page.toLibrary;
        m_toCategory = page.toCategory;
        m_keyPrefix = page.keyPrefix;
        m_otherParams = page.otherParams;
        // The first character works as a switch: an empty text or one starting with "0" counts as
        // no other parameters, though the text itself is still posted.
        m_hasOtherParams = !m_otherParams.empty() && m_otherParams[0] != '0';
        if (m_onPublishBegin) {
            m_onPublishBegin(m_hasOtherParams, m_picPath);
        }
        if (page.command == "publishPostPic") {
            startPublishPic();
        }
        return;
    }
    case kTagAbort:
        // Any other answer lets the upload run on; it was not halted while the question was open.
        if (reply == "1") {
            abortPublishPicWithHttpPost();
        }
        return;
    case kTagRetryToken:
    case kTagRetryUpload:
    case kTagRetryPost:
        // The tag names the step that failed, so work resumes there. Files already uploaded keep
        // their entries in m_urls and are not sent again.
        if (reply != "Y") {
            doPublishFailed();
        } else if (tag == kTagRetryToken) {
            getAliMmdnToken();
        } else if (tag == kTagRetryUpload) {
            // Each object-storage policy is used once: a retry asks for a new one.
            m_policyFresh = false;
            doPublishPicToAliMmdn();
        } else {
            doPublishPicToOurServer();
        }
        return;
    case kTagSuccess:
        closePublishingDialog();
        endPublication(true);
        return;
    default:
        return;
    }
}

bool ImagePublishNode::needPublishReplayData() const {
    return m_replayFlag && !m_replayPath.empty() && TZUtils::fileExists(m_replayPath);
}

// Whether the line image goes along depends on the page's answer as well as on the drawing. For
// example, m_imgFrom 2 without m_toLibrary sends it only together with a replay. The disk is asked
// on each call, so the result can change during a run.
bool ImagePublishNode::needPublishLineImage() const {
    if (m_linePath.empty() || !TZUtils::fileExists(m_linePath)) {
        return false;
    }
    return m_toLibrary || (m_imgFrom == 2 && needPublishReplayData()) ||
           (m_imgFrom == 3 && m_paintMakeCopy2 && m_hasOtherParams);
}

// Finds the first filled slot at or after from; an empty slot is a file not wanted. kFileCount
// means none is left and leads to the final post. With slots 0 and 2 filled, starting from 1 gives
// 2.
int ImagePublishNode::nextUploadIndex(int from) const {
    for (int index = from; index < kFileCount; ++index) {
        if (!m_files[index].empty()) {
            return index;
        }
    }
    return kFileCount;
}

// Checks the paths and fixes the route in m_ossRoute and m_direct for the whole run. Unless the
// files travel in the post itself, it then enters the loop of doPublishPicToAliMmdn, its response
// handler and uploadDone, which ends in the final post.
void ImagePublishNode::startPublishPic() {
    showPublishingDialog();
    for (const std::string* path : {&m_picPath, &m_linePath, &m_replayPath}) {
        if (!path->empty() && !isAppFile(*path)) {
            eng::log("publish: %s lies outside the application's folders, nothing is uploaded",
                     path->c_str());
            doPublishFailed();
            return;
        }
    }
    const auto key = [](const char* name) { return TZUtils::getPlatformKeyValue(name); };
    // Any value but the exact text "false" selects object storage; the other keys count only after
    // that.
    if (key("UseAliOSS") != "false") {
        m_ossRoute = true;
        m_direct = false;
    } else if (key("UseAliMmdn") == "false" || (key("AliMmdnChinaOnly") == "true" && !s_isChina)) {
        m_ossRoute = false;
        m_direct = true;
        doPublishPicToOurServer();
        return;
    } else {
        m_ossRoute = false;
        m_direct = false;
        // Without a stored token, doPublishPicToAliMmdn asks for a new one before it sends the
        // first file.
        if (key("RefreshAliMmdnToken") == "true") {
            TZUtils::removePlatformKeyValue("AliMmdnToken");
        }
    }
    m_policyFresh = false;
    m_files[kReplayIndex] = needPublishReplayData() ? m_replayPath : "";
    m_files[kLineIndex] = needPublishLineImage() ? m_linePath : "";
    m_files[kPictureIndex] = m_picPath;
    // Addresses from an earlier run must go, because the final post sends a line or replay address
    // whenever it is not empty.
    for (std::string& url : m_urls) {
        url.clear();
    }
    m_uploadIndex = nextUploadIndex(0);
    doPublishPicToAliMmdn();
}

// Builds a dated path in UTC with unpadded numbers. For utcSeconds 0, prefix "k", random 7 and
// extension "png" it gives "img/pic/1970-1/1/k-0007.png": hour, minute and second are each "0",
// and the random number follows.
std::string ImagePublishNode::makeObjectKey(int64_t utcSeconds, const std::string& keyPrefix,
                                            int random, const std::string& ext) {
    const time_t seconds = static_cast<time_t>(utcSeconds);
    struct tm utc = {};
    gmtime_r(&seconds, &utc);
    return "img/pic/" + std::to_string(utc.tm_year + 1900) + "-" + std::to_string(utc.tm_mon + 1) +
           "/" + std::to_string(utc.tm_mday) + "/" + keyPrefix + "-" + std::to_string(utc.tm_hour) +
           std::to_string(utc.tm_min) + std::to_string(utc.tm_sec) + std::to_string(random) + "." +
           ext;
}

// Last step of each request. It clears m_cancelled, so that an earlier abort is not taken for one
// of this request, and gives up the reference the caller got from new, so callers must not touch
// request afterwards.
void ImagePublishNode::send(eng::HttpRequest* request, const std::string& url, bool post,
                            eng::SEL_HttpResponse selector) {
    request->setUrl(url);
    request->setRequestType(post ? eng::HttpRequest::Type::POST : eng::HttpRequest::Type::GET);
    TZUtils::setCURLHttpRequestReferer(request, url, true);
    request->setResponseCallback(this, selector);
    m_cancelled = false;
    eng::HttpClient::getInstance()->send(request);
    request->release();
}

// On the object-storage route permission is asked for one object at a time, so the key is made
// here and kept in m_objectKey for the upload form and the final address. The other route asks for
// a token that can serve several files.
void ImagePublishNode::getAliMmdnToken() {
    std::string url = Common::getAliMmdnTokenUrl();
    if (url.empty()) {
        eng::log("publish: no gallery host is configured, no token is asked for");
        doPublishFailed();
        return;
    }
    if (m_ossRoute) {
        const std::string& file = m_files[m_uploadIndex < kFileCount ? m_uploadIndex : 0];
        m_objectKey = makeObjectKey(eng::Clock::wallMs() / 1000, m_keyPrefix,
                                    TZUtils::randomInt(99999), TZUtils::getFileExt(file));
        // Base64 text may hold "+", "/" and "=", which have their own meaning in a query, so it is
        // url-encoded as well.
        url +=
            "&key=" +
            TZUtils::urlDataEncode(TZUtils::base64Encode(m_objectKey.data(), m_objectKey.size())) +
            "&sign=" + TZUtils::urlDataEncode(Common::signStrMD5B64(m_objectKey));
    }
    send(new eng::HttpRequest(), url, false,
         httpresponse_selector(ImagePublishNode::onGetAlimmdnTokenResponse));
}

// An abort turns into the end of the run here: the handler of the cancelled request finds
// m_cancelled set and asks for no retry. The other two response handlers do the same.
void ImagePublishNode::onGetAlimmdnTokenResponse(eng::HttpClient*, eng::HttpResponse* response) {
    if (m_cancelled) {
        doPublishFailed();
        return;
    }
    const std::string body = response->getResponseDataString();
    std::string error = response->getErrorBuffer();
    if (response->isSucceed() && response->getResponseCode() == 200) {
        if (m_ossRoute) {
            rq::Json* json = rq::Json_create(body.c_str());
            // The values are read into members before the tree is disposed, and m_policyFresh lets
            // the following call go on to the upload instead of asking again.
            if (json != nullptr && rq::Json_getInt(json, "result", 0) == 1) {
                m_accessKeyId = rq::Json_getString(json, "aid", "");
                m_policy = rq::Json_getString(json, "policy", "");
                m_signature = rq::Json_getString(json, "sign", "");
                m_postUrl = rq::Json_getString(json, "purl", "");
                m_accessUrl = rq::Json_getString(json, "aurl", "");
                rq::Json_dispose(json);
                m_policyFresh = true;
                doPublishPicToAliMmdn();
                return;
            }
            if (json != nullptr) {
                rq::Json_dispose(json);
            }
            error = body;
        } else if (body.empty() || body.compare(0, 6, "error.") == 0) {
            error = body;
        } else {
            TZUtils::setPlatformKeyValue("AliMmdnToken", body.c_str(), true);
            doPublishPicToAliMmdn();
            return;
        }
    }
    TZUtils::umengEvent1("PublishType", "GetAlimmdnToken-Failed");
    showRetry(kTagRetryToken, "tkn", m_uploadIndex, response, error);
}

// Sends the file of the current slot, or moves on to the final post when no slot is left. If the
// policy or the token is missing, it asks for that first and returns; the token handler then calls
// it again and the same file goes out.
void ImagePublishNode::doPublishPicToAliMmdn() {
    if (m_uploadIndex >= kFileCount) {
        doPublishPicToOurServer();
        return;
    }
    const std::string& file = m_files[m_uploadIndex];
    const eng::HttpFormPart filePart = [&](const char* name) {
        return eng::HttpFormPart::file(name, file, TZUtils::getFileName(file),
                                       TZUtils::getContentType(file));
    }(m_ossRoute ? "file" : "content");
    auto* request = new eng::HttpRequest();
    if (m_ossRoute) {
        if (!m_policyFresh) {
            // The request already exists here, so each way out that does not pass it to send has
            // to release it.
            request->release();
            getAliMmdnToken();
            return;
        }
        // Spent before sending, so the next file fetches its own policy and object key.
        m_policyFresh = false;
        // The storage service expects the file as the last form field, so filePart must stay at
        // the end. With overwriting forbidden, a key that already exists is answered with 409,
        // which the response handler accepts.
        request->setMultipartForm({
            eng::HttpFormPart::text("key", m_objectKey),
            eng::HttpFormPart::text("OSSAccessKeyId", m_accessKeyId),
            eng::HttpFormPart::text("policy", m_policy),
            eng::HttpFormPart::text("Signature", m_signature),
            eng::HttpFormPart::text("Content-Disposition", "inline"),
            eng::HttpFormPart::text("Cache-Control", "max-age=1296000"),
            eng::HttpFormPart::text("x-oss-forbid-overwrite", "true"),
            eng::HttpFormPart::text("success_action_status", "200"),
            filePart,
        });
        send(request, m_postUrl, true,
             httpresponse_selector(ImagePublishNode::onPublishPicToAliMmdnResponse));
        return;
    }
    const std::string token = TZUtils::getPlatformKeyValue("AliMmdnToken");
    const std::string url = Common::getAlimmdnUploadUrl();
    if (token.empty() || url.empty()) {
        request->release();
        // A new token cannot make up for a missing address, so that case ends the run; only a
        // missing token is fetched.
        if (url.empty()) {
            eng::log("publish: no gallery host is configured, nothing is uploaded");
            doPublishFailed();
            return;
        }
        getAliMmdnToken();
        return;
    }
    request->setHeaders({"Authorization: " + token});
    request->setMultipartForm({filePart});
    send(request, url, true,
         httpresponse_selector(ImagePublishNode::onPublishPicToAliMmdnResponse));
}

void ImagePublishNode::onPublishPicToAliMmdnResponse(eng::HttpClient*,
                                                     eng::HttpResponse* response) {
    if (m_cancelled) {
        doPublishFailed();
        return;
    }
    const std::string body = response->getResponseDataString();
    const long status = response->getResponseCode();
    // A 409 is no HTTP success but means the object is there already.
    if (response->getErrorCode() == 0) {
        if (m_ossRoute && (status == 200 || status == 409)) {
            uploadDone(m_accessUrl + m_objectKey);
            return;
        }
        if (!m_ossRoute && status == 200) {
            rq::Json* json = rq::Json_create(body.c_str());
            rq::Json* code = json != nullptr ? rq::Json_getItem(json, "code") : nullptr;
            rq::Json* url = json != nullptr ? rq::Json_getItem(json, "url") : nullptr;
            const bool ok = code != nullptr && code->valueKind == rq::Json_String &&
                            std::string(code->textValue) == "OK" && url != nullptr &&
                            url->valueKind == rq::Json_String;
            // Copied while the tree still exists, because the text belongs to it.
            const std::string address = ok ? url->textValue : "";
            if (json != nullptr) {
                rq::Json_dispose(json);
            }
            if (ok) {
                uploadDone(address);
                return;
            }
        }
    }
    const std::string& file = m_files[m_uploadIndex < kFileCount ? m_uploadIndex : 0];
    std::string error = std::string(response->getErrorBuffer()) +
                        ", fext=" + TZUtils::getFileExt(file) +
                        ", fsize=" + std::to_string(TZUtils::getFileSize(file));
    if (!body.empty()) {
        error += ", text=" + body;
    }
    TZUtils::umengEvent1("PublishType", "Upload-AliMMdn-Failed");
    showRetry(kTagRetryUpload, "ali", m_uploadIndex, response, error);
}

// Closes the loop over the slots. m_uploadIndex is in range here, since doPublishPicToAliMmdn
// sends nothing otherwise, and it may advance only after the address is stored.
void ImagePublishNode::uploadDone(const std::string& address) {
    m_urls[m_uploadIndex] = address;
    m_uploadIndex = nextUploadIndex(m_uploadIndex + 1);
    if (m_uploadIndex >= kFileCount) {
        doPublishPicToOurServer();
    } else {
        doPublishPicToAliMmdn();
    }
}

// Posts the description with either the files themselves or the addresses they were uploaded to.
// On the address route the picture's entry is sent in any case, the other two only when their
// slots were used.
void ImagePublishNode::doPublishPicToOurServer() {
    int width = 0;
    int height = 0;
    getPublicPicSize(width, height);
    const std::string url = Common::getPublishPostUrl(
        m_toTessolune, m_toLibrary, m_isHd, m_imgType, m_imgFrom, m_lineNo, m_localLineNo,
        m_importFromPaint, m_paintMandala, m_paintMakeCopy, m_paintMakeCopy2, m_paintAvatarFrame,
        m_fillTimes, m_paintTimes, m_topperCount, m_spendSeconds, m_cusBg, width, height);
    if (url.empty()) {
        eng::log("publish: no gallery host is configured, nothing is posted");
        doPublishFailed();
        return;
    }
    std::vector<eng::HttpFormPart> parts = {
        eng::HttpFormPart::text("userName", m_userName),
        eng::HttpFormPart::text("comment", m_comment),
        eng::HttpFormPart::text("toCategory", m_toCategory),
        eng::HttpFormPart::text("otherParams", m_otherParams),
    };
    if (!m_aniJson.empty()) {
        parts.push_back(eng::HttpFormPart::text("aniJson", m_aniJson));
    }
    const auto filePart = [&](const char* name, const std::string& path) {
        parts.push_back(eng::HttpFormPart::file(name, path, TZUtils::getFileName(path),
                                                TZUtils::getContentType(path)));
    };
    if (m_direct) {
        filePart("coloringfile", m_picPath);
        if (needPublishLineImage()) {
            filePart("coloringfile2", m_linePath);
        }
        if (needPublishReplayData()) {
            filePart("replaydatafile", m_replayPath);
        }
    } else {
        parts.push_back(eng::HttpFormPart::text("aliMmdnUrl", m_urls[kPictureIndex]));
        if (!m_urls[kLineIndex].empty()) {
            parts.push_back(eng::HttpFormPart::text("aliMmdnUrl2", m_urls[kLineIndex]));
        }
        if (!m_urls[kReplayIndex].empty()) {
            parts.push_back(eng::HttpFormPart::text("aliMmdnUrlReplay", m_urls[kReplayIndex]));
        }
    }
    auto* request = new eng::HttpRequest();
    request->setMultipartForm(parts);
    send(request, url, true,
         httpresponse_selector(ImagePublishNode::onPublishPicToOurServerResponse));
}

// Success needs status 200 and a body that begins with the eight characters of kSuccessBody. A 200
// with other text leads to the retry question, with that text as the error.
void ImagePublishNode::onPublishPicToOurServerResponse(eng::HttpClient*,
                                                       eng::HttpResponse* response) {
    if (m_cancelled) {
        doPublishFailed();
        return;
    }
    const std::string body = response->getResponseDataString();
    const bool ok = response->isSucceed() && response->getResponseCode() == 200;
    if (ok && body.compare(0, 8, kSuccessBody) == 0) {
        // needPublishLineImage looks at the disk again, so the line file must still be there when
        // the answer arrives, or no id is stored for m_imgFrom 2.
        const bool storeId =
            (m_imgFrom == 2 && needPublishLineImage()) ||
            (m_imgType == 3 && !m_collPaintPartake && (m_hasOtherParams || m_imgFrom == 4));
        int galleryId = 0;
        if (storeId && body.size() > kGalleryIdOffset &&
            leadingDigits(body.substr(kGalleryIdOffset), galleryId)) {
            // With m_localLineNo 12 and the body "success.,345", the number 345 is stored under
            // "serverImageId12".
            eng::UserDefault* defaults = eng::UserDefault::getInstance();
            defaults->setIntegerForKey(("serverImageId" + std::to_string(m_localLineNo)).c_str(),
                                       galleryId);
            defaults->flush();
        } else if (storeId) {
            eng::log("publish: the answer holds no gallery id, none is stored");
        }
        TZUtils::umengEvent1("PublishType", "HttpPost-Success");
        // Dropped only on success. After a failure both stay, and openPublishPage passes the
        // comment on to the next page.
        m_comment.clear();
        m_userName.clear();
        // The run is not over yet: the waiting dialog closes and the owner is told once this
        // message is answered, in the kTagSuccess branch.
        TZUtils::showMessage(successText(), kTagSuccess, this,
                             actioncallback_selector(ImagePublishNode::onActionCallback));
        return;
    }
    TZUtils::umengEvent1("PublishType", "HttpPost-Failed");
    showRetry(kTagRetryPost, "our", 0, response, ok ? body : response->getErrorBuffer());
}

// Fills the placeholders one after another; phase "ali" with index 1 reads "ali1". {error} comes
// last, so text in a server reply that looks like a placeholder is not replaced in turn. A null
// error falls back to the response's own.
std::string ImagePublishNode::getErrorMsgStr(eng::HttpResponse* response, const char* phase,
                                             int index, const char* error) const {
    std::string text =
        std::string(retryHead()) + "\nphase={phase}, hcode={hcode}, ecode={ecode}, emsg={error}";
    const std::string given = error != nullptr ? error : response->getErrorBuffer();
    TZUtils::replace(text, "{phase}", phase + std::to_string(index));
    TZUtils::replace(text, "{hcode}", std::to_string(response->getResponseCode()));
    TZUtils::replace(text, "{ecode}", std::to_string(response->getErrorCode()));
    TZUtils::replace(text, "{error}", given);
    return text;
}

void ImagePublishNode::showRetry(int tag, const char* phase, int index, eng::HttpResponse* response,
                                 const std::string& error) {
    TZUtils::showMessageYesNo(getErrorMsgStr(response, phase, index, error.c_str()).c_str(), tag,
                              this, actioncallback_selector(ImagePublishNode::onActionCallback));
}

// Shows a spinner over a mask, with a cancel button that becomes visible and usable after
// kCancelButtonDelay. If the button or the dialog cannot be made, the upload goes on without them.
// m_dialog is set only once the dialog is shown, so the other methods do not meet a half-built
// one.
void ImagePublishNode::showPublishingDialog() {
    if (m_dialog != nullptr) {
        return;
    }
    TZButton* button = TZButton::create(kCancelImage);
    if (button == nullptr) {
        eng::log("publish: %s is missing, no waiting dialog", kCancelImage);
        return;
    }
    const eng::Size window = eng::Director::getInstance()->getWinSize();
    button->setPosition(convertToNodeSpace(eng::Point(window.width / 2, window.height / 2)));
    button->setScale(0.5f);
    button->setTouchPriorityInfo(kCancelTouchPriority, true, true, false, false, false);
    button->pressedOpacity = kCancelPressedOpacity;
    // The spinner is a child of the button and would otherwise take on the button's opacity of 0.
    button->setCascadeOpacityEnabled(false);
    button->setOpacity(0);
    button->setEnabled(false, false);
    if (TZSprite* spinner = TZSprite::create(kSpinnerImage)) {
        const eng::Size size = button->getContentSize();
        spinner->setPosition(eng::Point(size.width / 2, size.height / 2 + kSpinnerRise));
        spinner->runAction(eng::RepeatForever::create(eng::RotateBy::create(0.5f, 90)));
        button->addChild(spinner);
    }
    button->setOnClick(
        [this](eng::Node* node, eng::Touch*) { onPublishCancelClick(node, nullptr); });
    RQModalDialog* dialog = RQModalDialog::create(button);
    if (dialog == nullptr) {
        return;
    }
    dialog->setMaskOpacity(kDialogMaskOpacity);
    addChild(dialog);
    dialog->show(kShowAtOnce);
    m_dialog = dialog;
    m_cancelButton = button;
    scheduleOnce(schedule_selector(ImagePublishNode::onCancelButtonDelay), kCancelButtonDelay);
}

void ImagePublishNode::onCancelButtonDelay(float) {
    if (m_cancelButton == nullptr) {
        return;
    }
    m_cancelButton->setVisible(true);
    m_cancelButton->setEnabled(true, false);
    m_cancelButton->setOpacity(255);
}

// Works with or without an open dialog. The timer is stopped and both pointers are cleared,
// because the button goes away with the dialog and a late onCancelButtonDelay would still reach
// for it.
void ImagePublishNode::closePublishingDialog() {
    unschedule(schedule_selector(ImagePublishNode::onCancelButtonDelay));
    if (m_dialog != nullptr) {
        m_dialog->close(true);
    }
    m_dialog = nullptr;
    m_cancelButton = nullptr;
}

void ImagePublishNode::onPublishCancelClick(eng::Node*, void*) {
    TZUtils::showMessage3Buttons(abortText(), kTagAbort, this,
                                 actioncallback_selector(ImagePublishNode::onActionCallback),
                                 false);
}

// Only marks the run and cancels; the end comes through the response handler. The flag is raised
// first, so a handler that runs inside cancelAll already sees it.
void ImagePublishNode::abortPublishPicWithHttpPost() {
    TZUtils::umengEvent1("PublishType", "HttpPost-Cancel");
    m_cancelled = true;
    eng::HttpClient::getInstance()->cancelAll(true);
}

void ImagePublishNode::doPublishFailed() {
    closePublishingDialog();
    endPublication(false);
}

// m_running lets the owner hear of the end at most once per startPublish. It is cleared before the
// callback, which may therefore start a new run at once.
void ImagePublishNode::endPublication(bool success) {
    if (!m_running) {
        return;
    }
    m_running = false;
    if (m_onPublishEnded) {
        m_onPublishEnded(success);
    }
}
