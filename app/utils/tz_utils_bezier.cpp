// The bezier-path reader of TZUtilsGeometry.

#include "app/utils/tz_utils_geometry.h"
#include "app/utils/tz_utils_text.h"

#include "engine/core/array.h"
#include "engine/core/dictionary.h"
#include "engine/core/log.h"
#include "engine/core/string_object.h"
#include "engine/core/vertex.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// One text of the points array, split at its two '|'. A curve arriving at the anchor is shaped by
// firstHandle and a curve leaving it by secondHandle, which is how segment() picks its control
// points.
struct Entry {
    eng::Point anchor;
    eng::Point firstHandle;
    eng::Point secondHandle;
};

eng::Point readPosition(const std::string& text) {
    eng::Point point;
    TZUtilsText::parsePositionCString(text.c_str(), &point.x, &point.y);
    return point;
}

// Appends in file order, because the curve numbers are indexes into this vector. On false the
// entries read so far stay in it, so the caller must give up the whole vector.
bool readEntries(const eng::Array* points, const char* file, std::vector<Entry>& entries) {
    for (eng::Object* object : points->items()) {
        const auto* text = dynamic_cast<const eng::String*>(object);
        if (!text) {
            eng::log("TZUtils::readBezierActionPlist: %s: a points entry is not a text", file);
            return false;
        }
        const std::string& value = text->str();
        // Exactly two separators means that neither find below can return npos, which the
        // substring lengths rely on.
        if (std::count(value.begin(), value.end(), '|') != 2) {
            eng::log("TZUtils::readBezierActionPlist: %s: points text '%s' does not hold exactly "
                     "two '|'",
                     file, value.c_str());
            return false;
        }
        const size_t first = value.find('|');
        const size_t second = value.find('|', first + 1);
        // For "aa|bbb|c", first is 2 and second is 6, so the middle part starts at 3 and is 6 - 2
        // - 1 = 3 characters long.
        entries.push_back(Entry{readPosition(value.substr(0, first)),
                                readPosition(value.substr(first + 1, second - first - 1)),
                                readPosition(value.substr(second + 1))});
    }
    return true;
}

// A segment to entry `to`, leaving from entry `from`'s second handle.
eng::BezierTo* segment(float duration, const Entry& from, const Entry& to) {
    eng::BezierConfig config;
    config.endPosition = to.anchor;
    config.controlPoint1 = from.secondHandle;
    config.controlPoint2 = to.firstHandle;
    return eng::BezierTo::create(duration, config);
}

// Turns one curve text into a Place at the first number's anchor and a BezierTo for each later
// number: 0, 1, 2 gives the Place at entry 0, then segments to entries 1 and 2. A text without
// numbers gives an empty array; null is kept for a number out of range.
eng::Array* readCurve(const std::string& text, const std::vector<Entry>& entries, float duration,
                      bool closed, const char* file) {
    std::vector<int> numbers;
    TZUtilsText::parseIntString(text, numbers);
    const int count = static_cast<int>(entries.size());
    eng::Array* actions = eng::Array::create();
    for (size_t i = 0; i < numbers.size(); ++i) {
        const int n = numbers[i];
        // Every segment leaves from entry n - 1, so only the first number may be 0.
        const int lowest = i == 0 ? 0 : 1;
        if (n < lowest || n >= count) {
            eng::log("TZUtils::readBezierActionPlist: %s: curve '%s' names entry %d of %d", file,
                     text.c_str(), n, count);
            return nullptr;
        }
        if (i == 0) {
            actions->addObject(eng::Place::create(entries[static_cast<size_t>(n)].anchor));
        } else {
            const Entry& from = entries[static_cast<size_t>(n - 1)];
            // On a closed curve the last number still chooses the leaving handle, but the segment
            // ends at entry 0. With 0, 1, 2, 3 the last segment uses entry 2's second handle and
            // returns to entry 0, not entry 3. The number must still pass the range check above.
            const bool closing = closed && i + 1 == numbers.size();
            actions->addObject(
                segment(duration, from, closing ? entries[0] : entries[static_cast<size_t>(n)]));
        }
    }
    return actions;
}

} // namespace

// Gives one inner array of actions per curve, in file order. The points are read first since the
// curves index them, and one bad point or curve makes the whole result null, never a partial one.
eng::Array* TZUtilsGeometry::readBezierActionPlist(const char* file, float duration, bool closed) {
    const char* name = file ? file : "";
    eng::Dictionary* dict = eng::Dictionary::createWithContentsOfFile(name);
    if (!dict) {
        eng::log("TZUtils::readBezierActionPlist: %s: not a readable dictionary", name);
        return nullptr;
    }
    // A value of another type becomes null in the cast and is rejected by the same test.
    const auto* points = dynamic_cast<const eng::Array*>(dict->objectForKey("points"));
    const auto* curves = dynamic_cast<const eng::Array*>(dict->objectForKey("curves"));
    if (!points || !curves) {
        eng::log("TZUtils::readBezierActionPlist: %s: needs the arrays \"points\" and \"curves\"",
                 name);
        return nullptr;
    }
    std::vector<Entry> entries;
    if (!readEntries(points, name, entries)) {
        return nullptr;
    }
    eng::Array* result = eng::Array::create();
    for (eng::Object* object : curves->items()) {
        const auto* text = dynamic_cast<const eng::String*>(object);
        if (!text) {
            eng::log("TZUtils::readBezierActionPlist: %s: a curves entry is not a text", name);
            return nullptr;
        }
        eng::Array* actions = readCurve(text->str(), entries, duration, closed, name);
        if (!actions) {
            return nullptr;
        }
        result->addObject(actions);
    }
    return result;
}
