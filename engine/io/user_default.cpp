/*
 * Keeps settings in one retained dictionary that is loaded on first use and written back only on
 * request. Every public operation goes through store(), which fixes the file path and loads or
 * creates the dictionary together, so the path and the values belong to the same load. Getters
 * narrow an entry to a String and let it convert its text, while setters replace the entry with a
 * value object that remembers its type for the file.
 */
#include "engine/io/user_default.h"

#include "engine/core/dictionary.h"
#include "engine/core/log.h"
#include "engine/core/string_object.h"
#include "engine/io/file_utils.h"
#include "engine/io/plain_file.h"
#include "engine/io/plist.h"
#include "engine/io/plist_value.h"

#include <sys/stat.h>

namespace eng {

namespace {

// lstat does not follow links, so a dangling symbolic link counts as present and is handled as a
// damaged store, not as a first run.
bool pathExists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// Renames a damaged store out of the way, keeping it for inspection.
void setAside(const std::string& path) {
    std::string error;
    const std::string aside = setAsideDamagedFile(path, error);
    if (aside.empty()) {
        log("UserDefault error, cannot set aside the damaged %s: %s", path.c_str(), error.c_str());
        return;
    }
    log("UserDefault: %s is damaged, set aside as %s; the store starts empty", path.c_str(),
        aside.c_str());
}

} // namespace

UserDefault* UserDefault::getInstance() {
    // Never deleted, so the store can still be used while other static objects are being
    // destroyed.
    static UserDefault* instance = new UserDefault();
    return instance;
}

Dictionary* UserDefault::store() {
    if (m_store) {
        return m_store;
    }
    // The path is worked out only when a load happens. A later change of the writable folder has
    // no effect on flush() until reload() is called.
    m_path = FileUtils::getInstance()->getWritablePath() + kFileName;
    Dictionary* loaded = nullptr;
    if (pathExists(m_path)) {
        loaded = Dictionary::createWithContentsOfFile(m_path);
        if (!loaded) {
            setAside(m_path);
        }
    }
    m_store = loaded ? loaded : Dictionary::create();
    // This is the reference that reload() gives back; without it the dictionary would not be held
    // between calls.
    m_store->retain();
    return m_store;
}

String* UserDefault::scalar(const std::string& key) {
    // Both a missing key and a container fail the cast and give null, which is what makes the
    // getters return their default.
    return dynamic_cast<String*>(store()->objectForKey(key));
}

bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) {
    String* value = scalar(key);
    return value ? value->boolValue() : defaultValue;
}

// The default does not cover text that is no number: a stored "abc" reads as 0 even with a default
// of -5.
int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) {
    String* value = scalar(key);
    return value ? value->intValue() : defaultValue;
}

float UserDefault::getFloatForKey(const std::string& key, float defaultValue) {
    String* value = scalar(key);
    return value ? value->floatValue() : defaultValue;
}

double UserDefault::getDoubleForKey(const std::string& key, double defaultValue) {
    String* value = scalar(key);
    return value ? value->doubleValue() : defaultValue;
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) {
    String* value = scalar(key);
    return value ? value->str() : defaultValue;
}

void UserDefault::setBoolForKey(const std::string& key, bool value) {
    // A PlistValue keeps the kind, so the file gets a boolean and not a string; only
    // setStringForKey stores a plain String.
    store()->setObject(PlistValue::createBool(value), key);
}

void UserDefault::setIntegerForKey(const std::string& key, int value) {
    store()->setObject(PlistValue::createInteger(value), key);
}

void UserDefault::setFloatForKey(const std::string& key, float value) {
    store()->setObject(PlistValue::createFloat(value), key);
}

void UserDefault::setDoubleForKey(const std::string& key, double value) {
    store()->setObject(PlistValue::createDouble(value), key);
}

void UserDefault::setStringForKey(const std::string& key, const std::string& value) {
    store()->setObject(String::create(value), key);
}

bool UserDefault::flush() {
    // Must run before m_path is used, because the path is empty until the first load.
    Dictionary* values = store();
    if (!writePlistToFile(values, m_path)) {
        log("UserDefault error, the store was not saved to %s", m_path.c_str());
        return false;
    }
    return true;
}

void UserDefault::reload() {
    // store() loads only when m_store is null, so the old dictionary has to be released and
    // cleared first.
    safeRelease(m_store);
    store();
}

std::string UserDefault::getFilePath() {
    store();
    return m_path;
}

} // namespace eng
