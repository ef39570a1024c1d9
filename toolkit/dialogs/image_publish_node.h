#pragma once
// ImagePublishNode: one publication of a picture to the online gallery. The owner prepares up to
// three files (picture, line image, replay), adds the node to its scene, sets the two callbacks
// and calls startPublish. The node asks for the terms of service when needed, opens the local
// publish page, reads the user's entries from its answer (tag 1001), uploads the files by one of
// three routes (object storage, media upload, or directly inside the final post), posts the
// publication, offers a retry after each failure, shows the outcome and reports it once through
// onPublishEnded. It draws nothing; while uploads run a modal waiting dialog with a cancel
// button covers the window. Main thread only; one request in flight at a time.
//
// Files are uploaded, and deleted by the destructor, only inside the application's temporary or
// writable folder: a path elsewhere (the begin callback may change the picture path) ends the
// publication as failed.

#include "app/utils/tz_utils_bridge.h"

#include "engine/core/object.h"
#include "engine/net/http_client.h"
#include "engine/scene/node.h"

#include <functional>
#include <string>

namespace eng {
class HttpRequest;
class HttpResponse;
} // namespace eng

class RQModalDialog;
class TZButton;

class ImagePublishNode : public eng::Node {
public:
    using BeginCallback = std::function<void(bool hasOtherParams, std::string& picPath)>;
    using EndedCallback = std::function<void(bool success)>;

    static constexpr int kTagPublishPage = 1001;
    static constexpr int kTagAbort = 9870;
    static constexpr int kTagRetryToken = 9880;
    static constexpr int kTagRetryUpload = 9881;
    static constexpr int kTagRetryPost = 9882;
    static constexpr int kTagSuccess = 9890;
    // Seconds before the waiting dialog's cancel button appears.
    static constexpr float kCancelButtonDelay = 5;
    static constexpr int kReplayIndex = 0;
    static constexpr int kLineIndex = 1;
    static constexpr int kPictureIndex = 2;
    static constexpr int kFileCount = 3;

    // Null when init fails.
    static ImagePublishNode* create();
    ImagePublishNode();
    ~ImagePublishNode() override;

    void setOnPublishBegin(const BeginCallback& callback) { m_onPublishBegin = callback; }
    void setOnPublishEnded(const EndedCallback& callback) { m_onPublishEnded = callback; }

    void startPublish(const std::string& picPath, const std::string& linePath,
                      const std::string& replayPath, int imgType, int imgFrom, int lineNo,
                      int localLineNo, bool importFromPaint, bool paintMandala, bool paintMakeCopy,
                      bool paintMakeCopy2, bool paintAvatarFrame, bool collPaintPartake, bool isHd,
                      int fillTimes, int paintTimes, int topperCount, int spendSeconds,
                      const std::string& aniJson, bool cusBg);

    // The publish page's answer and the answers of the node's dialogs.
    void onActionCallback(int tag, const char* answer);

    // The steps, each repeated as it stands by a retry.
    void startPublishPic();
    void getAliMmdnToken();
    void doPublishPicToAliMmdn();
    void doPublishPicToOurServer();
    void onGetAlimmdnTokenResponse(eng::HttpClient* client, eng::HttpResponse* response);
    void onPublishPicToAliMmdnResponse(eng::HttpClient* client, eng::HttpResponse* response);
    void onPublishPicToOurServerResponse(eng::HttpClient* client, eng::HttpResponse* response);

    bool needPublishReplayData() const;
    bool needPublishLineImage() const;
    // The picture's size from its file; 0 and 0 when it cannot be read.
    void getPublicPicSize(int& width, int& height) const;
    // "Error|Upload failed, try again?\nphase=…, hcode=…, ecode=…, emsg=…".
    std::string getErrorMsgStr(eng::HttpResponse* response, const char* phase, int index,
                               const char* error) const;
    void showPublishingDialog();
    void closePublishingDialog();
    void onPublishCancelClick(eng::Node* node, void* data);
    void abortPublishPicWithHttpPost();
    void doPublishFailed();
    // Copies "web/publish.html" into the temporary folder; the copy's path, empty on failure.
    std::string preparePublishHtmlFile();
    void deletePublishFiles();

    // The page answer's fields, read as the page writes them; false when its required parts
    // are missing.
    struct PageAnswer {
        std::string command;
        std::string userName;
        std::string comment;
        bool replayFlag = false;
        bool toTessolune = true;
        bool toLibrary = false;
        std::string toCategory;
        std::string keyPrefix = "0";
        std::string otherParams;
    };
    static bool parsePageAnswer(const std::string& answer, PageAnswer& out);
    // The object-storage key: "img/pic/Y-M/D/prefix-hmsR.ext" from the UTC time and the random
    // number, without leading zeros.
    static std::string makeObjectKey(int64_t utcSeconds, const std::string& keyPrefix, int random,
                                     const std::string& ext);
    // Inside the temporary or the writable folder.
    static bool isAppFile(const std::string& path);

    // For tests.
    const std::string& getPicPath() const { return m_picPath; }
    const std::string& getObjectKey() const { return m_objectKey; }
    const std::string& getUrl(int index) const { return m_urls[index]; }
    bool isDirect() const { return m_direct; }
    bool isOssRoute() const { return m_ossRoute; }
    RQModalDialog* getDialog() const { return m_dialog; }
    TZButton* getCancelButton() const { return m_cancelButton; }

private:
    void openPublishPage();
    void onCancelButtonDelay(float elapsed);
    // Sets the Referer and the node's handler, clears the cancelled mark and sends.
    void send(eng::HttpRequest* request, const std::string& url, bool post,
              eng::SEL_HttpResponse selector);
    void showRetry(int tag, const char* phase, int index, eng::HttpResponse* response,
                   const std::string& error);
    void uploadDone(const std::string& address);
    int nextUploadIndex(int from) const;
    void endPublication(bool success);

    std::string m_picPath, m_linePath, m_replayPath;
    int m_imgType = 0;
    int m_imgFrom = -1;
    int m_lineNo = -1;
    int m_localLineNo = 0;
    bool m_importFromPaint = false, m_paintMandala = false, m_paintMakeCopy = false,
         m_paintMakeCopy2 = false, m_paintAvatarFrame = false;
    bool m_collPaintPartake = false;
    bool m_isHd = false;
    int m_fillTimes = 0, m_paintTimes = 0, m_topperCount = 0, m_spendSeconds = 0;
    std::string m_aniJson;
    bool m_cusBg = false;
    std::string m_comment, m_userName;
    bool m_toTessolune = true;
    bool m_toLibrary = false;
    bool m_replayFlag = false;
    std::string m_keyPrefix = "0";
    std::string m_toCategory, m_otherParams;
    bool m_hasOtherParams = false;
    BeginCallback m_onPublishBegin;
    EndedCallback m_onPublishEnded;
    bool m_cancelled = false;
    bool m_direct = false;
    bool m_ossRoute = false;
    bool m_policyFresh = false;
    std::string m_objectKey, m_accessKeyId, m_policy, m_signature, m_postUrl, m_accessUrl;
    std::string m_files[kFileCount], m_urls[kFileCount];
    int m_uploadIndex = kFileCount;
    RQModalDialog* m_dialog = nullptr;
    TZButton* m_cancelButton = nullptr;
    // A publication is running (from startPublish to its end): the end callback runs once.
    bool m_running = false;
};
