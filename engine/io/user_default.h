#pragma once
// The user-default store: typed settings kept in the XML property list "UserDefault.plist" in
// the writable folder, so other tools (Python's plistlib) can read it.
//
// Values are read from the file the first time the store is used. Setters change memory only;
// flush() writes the whole store through a temporary file and a rename. Reads of another type
// parse the stored text (an integer stored as a string reads as the integer); a default comes
// back only when the key is absent or holds a dictionary or an array. A file that cannot be
// read as a dictionary is logged and renamed aside, never deleted, and the store starts empty.
// Main thread only.

#include <string>

namespace eng {

class Dictionary;
class String;

class UserDefault {
public:
    static constexpr const char* kFileName = "UserDefault.plist";

    static UserDefault* getInstance();

    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

    bool getBoolForKey(const std::string& key, bool defaultValue = false);
    int getIntegerForKey(const std::string& key, int defaultValue = 0);
    float getFloatForKey(const std::string& key, float defaultValue = 0.0f);
    double getDoubleForKey(const std::string& key, double defaultValue = 0.0);
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "");

    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    void setFloatForKey(const std::string& key, float value);
    void setDoubleForKey(const std::string& key, double value);
    void setStringForKey(const std::string& key, const std::string& value);

    // False (and a log line) when the file could not be written; the previous file stays.
    bool flush();
    // Drops what was not flushed and reads the store again, from the writable folder as it is
    // now (tests point FileUtils at a fresh folder and reload).
    void reload();
    // The store's file: the writable folder's UserDefault.plist when it was loaded.
    std::string getFilePath();

private:
    UserDefault() = default;
    Dictionary* store();
    String* scalar(const std::string& key);

    Dictionary* m_store = nullptr;
    std::string m_path;
};

} // namespace eng
