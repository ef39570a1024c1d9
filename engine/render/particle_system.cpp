/*
 * Loads a particle effect from a property list, simulates its particles and draws them as textured
 * quads. initWithFile turns the file into a ParticleConfig, and initWithConfig checks it, sizes
 * the atlas, picks the texture and resets the system. Once onEnter has scheduled it, update ages
 * the living particles, emits new ones and may remove the finished node. draw rebuilds the quads
 * from m_particles, whose size stays within maxParticles, the capacity given to the atlas.
 */
#include "engine/render/particle_system.h"

#include "engine/core/dictionary.h"
#include "engine/core/locale.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/random.h"
#include "engine/core/string_object.h"
#include "engine/gl/gl_program.h"
#include "engine/gl/gl_state.h"
#include "engine/gl/shader_cache.h"
#include "engine/gl/texture2d.h"
#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/io/plist.h"
#include "engine/scene/director.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace eng {

namespace {

// Frame steps summed in float drift by far less than this; it keeps a particle of life 0.5
// from outliving 30 steps of 1/60 s by one frame.
constexpr float kTimeEpsilon = 1e-4f;
constexpr float kPi = 3.14159265358979f;

// parseConfig rejects a file with a key outside this list, so a misspelt optional key is reported
// instead of quietly leaving its default. A new setting needs an entry here as well as a read
// there.
const char* const kKnownKeys[] = {
    "maxParticles", "duration",      "emissionRate",    "lifespan",    "lifespanVar",
    "angle",        "angleVar",      "speed",           "speedVar",    "gravity",
    "posVar",       "startSize",     "startSizeVar",    "endSize",     "endSizeVar",
    "startColor",   "startColorVar", "endColor",        "endColorVar", "rotationStart",
    "rotationEnd",  "blendAdditive", "textureFileName",
};

// A fixed set of four characters, so the result does not depend on the C locale as isspace would.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// The whole text as one finite number, blanks around it allowed.
bool parseNumber(const std::string& text, float& out) {
    const std::string number = trimmed(text);
    if (number.empty()) {
        return false;
    }
    const char* end = nullptr;
    const float value = parseFloat(number.c_str(), &end);
    // Parsing must stop exactly at the end of the text, so "12px" fails although it starts with a
    // number. Infinities and NaN are refused too, and `out` keeps its old value on failure.
    if (end != number.c_str() + number.size() || !std::isfinite(value)) {
        return false;
    }
    out = value;
    return true;
}

// Exactly `count` comma-separated numbers.
bool parseNumbers(const std::string& text, float* out, size_t count) {
    size_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t comma = text.find(',', start);
        const bool last = i + 1 == count;
        // A comma must follow each number but the last. For a count of 2, "1" fails at the first
        // number for want of a comma, and "1,2,3" fails at the second for having one.
        if (last != (comma == std::string::npos)) {
            return false;
        }
        const size_t end = last ? text.size() : comma;
        // A failure can leave earlier elements of `out` written, which is why callers parse into a
        // local array and copy it on success.
        if (!parseNumber(text.substr(start, end - start), out[i])) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Reads the typed values of one dictionary; the first problem is kept in `error`.
class ConfigReader {
public:
    // The dictionary is borrowed, not retained, so it must outlive the reader. The typed readers
    // leave the caller's variable alone when a value is absent or malformed; what it held before
    // the call therefore serves as the default.
    explicit ConfigReader(const Dictionary* dict) : m_dict(dict) {}

    bool failed() const { return !m_error.empty(); }
    const std::string& error() const { return m_error; }

    // Reading carries on after a failure, and later messages are dropped so that the first one is
    // reported.
    void fail(const std::string& message) {
        if (m_error.empty()) {
            m_error = message;
        }
    }

    // The text of a scalar value; false when the key is absent (or, recorded, not a scalar).
    bool text(const char* key, std::string& out, bool required) {
        Object* value = m_dict->objectForKey(key);
        if (!value) {
            if (required) {
                fail(formatString("\"%s\" is missing", key));
            }
            return false;
        }
        const auto* string = dynamic_cast<const String*>(value);
        if (!string) {
            fail(formatString("\"%s\" is not a single value", key));
            return false;
        }
        out = string->str();
        return true;
    }

    void number(const char* key, float& out, bool required = false) {
        std::string value;
        // When text returns false there is nothing to add: the key is absent and optional, or the
        // error is already recorded.
        if (text(key, value, required) && !parseNumber(value, out)) {
            fail(formatString("\"%s\" is not a number: \"%s\"", key, value.c_str()));
        }
    }

    void point(const char* key, Point& out) {
        std::string value;
        if (!text(key, value, false)) {
            return;
        }
        const std::string inner = trimmed(value);
        float xy[2];
        // The length is tested first, since front and back need a non-empty string and size - 2
        // must not wrap. "{1,2}" has five characters, and the three inside the braces go to
        // parseNumbers.
        if (inner.size() < 2 || inner.front() != '{' || inner.back() != '}' ||
            !parseNumbers(inner.substr(1, inner.size() - 2), xy, 2)) {
            fail(formatString("\"%s\" is not \"{x,y}\": \"%s\"", key, value.c_str()));
            return;
        }
        out = Point(xy[0], xy[1]);
    }

    void color(const char* key, Color4F& out) {
        std::string value;
        if (!text(key, value, false)) {
            return;
        }
        float rgba[4];
        if (!parseNumbers(value, rgba, 4)) {
            fail(formatString("\"%s\" is not \"r,g,b,a\": \"%s\"", key, value.c_str()));
            return;
        }
        out = Color4F{rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    void boolean(const char* key, bool& out) {
        std::string value;
        if (!text(key, value, false)) {
            return;
        }
        std::string lower = trimmed(value);
        // Taken as unsigned char because std::tolower is undefined for negative values other than
        // EOF, which a plain char can hold.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower == "1" || lower == "true" || lower == "yes") {
            out = true;
        } else if (lower == "0" || lower == "false" || lower == "no") {
            out = false;
        } else {
            fail(formatString("\"%s\" is not a bool: \"%s\"", key, value.c_str()));
        }
    }

private:
    const Dictionary* m_dict;
    std::string m_error;
};

bool inUnitRange(const Color4F& color) {
    for (float channel : {color.r, color.g, color.b, color.a}) {
        if (channel < 0 || channel > 1) {
            return false;
        }
    }
    return true;
}

// "" when the values make a system, else what is wrong.
std::string rangeError(const ParticleConfig& config) {
    if (config.maxParticles < 1 || config.maxParticles > ParticleSystem::kMaxParticles) {
        return formatString("\"maxParticles\" must be 1..%u, got %u", ParticleSystem::kMaxParticles,
                            config.maxParticles);
    }
    // This and the tests like it are written as a negated comparison so that NaN, which compares
    // false with everything, is rejected as well.
    if (!(config.duration > 0 || config.duration == ParticleSystem::kDurationInfinity)) {
        return formatString("\"duration\" must be above 0 or -1, got %g", config.duration);
    }
    if (!(config.emissionRate >= 0)) {
        return formatString("\"emissionRate\" must not be negative, got %g", config.emissionRate);
    }
    if (!(config.lifespan > 0)) {
        return formatString("\"lifespan\" must be above 0, got %g", config.lifespan);
    }
    // Both halves of posVar carry the same key, as the file has a single entry for them. endSize
    // is not listed because a negative value has a meaning in a config: emitParticle then keeps
    // the start size.
    const struct {
        const char* key;
        float value;
    } nonNegative[] = {
        {"lifespanVar", config.lifespanVar},   {"posVar", config.posVar.x},
        {"posVar", config.posVar.y},           {"startSize", config.startSize},
        {"startSizeVar", config.startSizeVar}, {"endSizeVar", config.endSizeVar},
    };
    for (const auto& entry : nonNegative) {
        if (!(entry.value >= 0)) {
            return formatString("\"%s\" must not be negative, got %g", entry.key, entry.value);
        }
    }
    const struct {
        const char* key;
        const Color4F& value;
    } colors[] = {
        {"startColor", config.startColor},
        {"startColorVar", config.startColorVar},
        {"endColor", config.endColor},
        {"endColorVar", config.endColorVar},
    };
    for (const auto& entry : colors) {
        if (!inUnitRange(entry.value)) {
            return formatString("\"%s\" must have every channel in 0..1", entry.key);
        }
    }
    return {};
}

float clamp01(float value) {
    return std::min(1.0f, std::max(0.0f, value));
}

uint8_t toByte(float value) {
    // Clamping first keeps the result within a byte; rounding takes 0.5 to 128 (127.5 rounded away
    // from zero).
    return static_cast<uint8_t>(std::lround(clamp01(value) * 255));
}

Color4F addScaled(const Color4F& a, const Color4F& b, float scale) {
    return Color4F{a.r + b.r * scale, a.g + b.g * scale, a.b + b.b * scale, a.a + b.a * scale};
}

// The dot drawn when a system has no texture of its own: a white disc with a one-pixel soft
// edge, its coverage measured on a 4 x 4 grid in each pixel.
Texture2D* defaultTexture() {
    TextureCache* cache = TextureCache::getInstance();
    // Built once and then found in the cache by its key, so systems without a texture share one
    // dot.
    if (Texture2D* texture = cache->textureForKey(ParticleSystem::kDefaultTextureKey)) {
        return texture;
    }
    constexpr int kSize = 16;
    constexpr float kRadius = 7.5f;
    // Starts as opaque white. The loop rewrites the alpha byte alone, so edge pixels keep their
    // white while they fade.
    std::vector<unsigned char> pixels(kSize * kSize * 4, 255);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    // Samples sit at the centres of a 4 x 4 subdivision, measured from the middle
                    // of the image at 8. In pixel (0, 8) the two columns at -7.375 and -7.125 fall
                    // inside the radius and the two further out do not, so 8 of 16 samples count
                    // and the alpha is 8 * 255 / 16 = 127.
                    const float dx = x + (sx + 0.5f) / 4 - kSize / 2.0f;
                    const float dy = y + (sy + 0.5f) / 4 - kSize / 2.0f;
                    inside += dx * dx + dy * dy <= kRadius * kRadius ? 1 : 0;
                }
            }
            pixels[(y * kSize + x) * 4 + 3] = static_cast<unsigned char>(inside * 255 / 16);
        }
    }
    auto* image = new Image();
    Texture2D* texture = nullptr;
    if (image->initWithRawData(pixels.data(), kSize, kSize, 8, false)) {
        texture = cache->addImage(image, ParticleSystem::kDefaultTextureKey);
    }
    // Drops the reference from new whether or not a texture was made. The result can be null, and
    // it is not retained for the caller; setTexture does that.
    image->release();
    return texture;
}

} // namespace

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    auto* system = new ParticleSystem();
    if (!system->initWithFile(plistFile)) {
        system->release();
        return nullptr;
    }
    system->autorelease();
    return system;
}

// Reads into a local config and copies it out at the very end, so a rejected file leaves the
// caller's config untouched. The reads go on after an error, and one log line gives the first
// problem.
bool ParticleSystem::parseConfig(const Dictionary* dict, const std::string& sourceName,
                                 ParticleConfig& config) {
    ConfigReader reader(dict);
    for (const std::string& key : dict->keys()) {
        const bool known = std::any_of(std::begin(kKnownKeys), std::end(kKnownKeys),
                                       [&key](const char* name) { return key == name; });
        if (!known) {
            reader.fail(formatString("unknown key \"%s\"", key.c_str()));
        }
    }
    ParticleConfig parsed;
    float maxParticles = 0;
    reader.number("maxParticles", maxParticles, true);
    // Checked while still a float, because converting a negative or too large float to unsigned is
    // undefined.
    if (!reader.failed() && (maxParticles != std::floor(maxParticles) || maxParticles < 1 ||
                             maxParticles > float(kMaxParticles))) {
        reader.fail(formatString("\"maxParticles\" must be a whole number 1..%u, got %g",
                                 kMaxParticles, maxParticles));
    }
    // The 0 after a failure is a placeholder; the error return below keeps it from reaching the
    // caller.
    parsed.maxParticles = reader.failed() ? 0 : static_cast<unsigned>(maxParticles);
    reader.number("duration", parsed.duration, true);
    reader.number("emissionRate", parsed.emissionRate, true);
    reader.number("lifespan", parsed.lifespan, true);
    reader.number("lifespanVar", parsed.lifespanVar);
    reader.number("angle", parsed.angle);
    reader.number("angleVar", parsed.angleVar);
    reader.number("speed", parsed.speed);
    reader.number("speedVar", parsed.speedVar);
    reader.point("gravity", parsed.gravity);
    reader.point("posVar", parsed.posVar);
    reader.number("startSize", parsed.startSize, true);
    reader.number("startSizeVar", parsed.startSizeVar);
    reader.number("endSize", parsed.endSize);
    // A negative end size is refused when the file writes one. An absent key leaves the config's
    // default standing, which is why the key's presence is tested and not the value alone.
    if (!reader.failed() && dict->hasKey("endSize") && parsed.endSize < 0) {
        reader.fail(formatString("\"endSize\" must not be negative, got %g", parsed.endSize));
    }
    reader.number("endSizeVar", parsed.endSizeVar);
    reader.color("startColor", parsed.startColor);
    // Has to sit between the two reads: with no "endColor" the particle then ends in the start
    // colour, not in the config's default.
    parsed.endColor = parsed.startColor;
    reader.color("startColorVar", parsed.startColorVar);
    reader.color("endColor", parsed.endColor);
    reader.color("endColorVar", parsed.endColorVar);
    reader.number("rotationStart", parsed.rotationStart);
    // As with the colours, a missing "rotationEnd" means no turning, since the difference from the
    // start is zero.
    parsed.rotationEnd = parsed.rotationStart;
    reader.number("rotationEnd", parsed.rotationEnd);
    reader.boolean("blendAdditive", parsed.blendAdditive);
    // A key that is present but blank is an error, whereas leaving it out selects the default dot.
    if (reader.text("textureFileName", parsed.textureFileName, false) &&
        trimmed(parsed.textureFileName).empty()) {
        reader.fail("\"textureFileName\" is empty");
    }
    // Ranges are checked once all values have parsed, so that a default left by a failed read is
    // not reported in place of the real error.
    const std::string error = reader.failed() ? reader.error() : rangeError(parsed);
    if (!error.empty()) {
        log("ParticleSystem: %s: %s", sourceName.c_str(), error.c_str());
        return false;
    }
    config = parsed;
    return true;
}

ParticleSystem::~ParticleSystem() {
    safeRelease(m_atlas);
    safeRelease(m_texture);
}

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    Object* root = readPlistFile(plistFile);
    if (!root) {
        log("ParticleSystem: %s: cannot be read as a property list", plistFile.c_str());
        return false;
    }
    auto* dict = dynamic_cast<Dictionary*>(root);
    if (!dict) {
        log("ParticleSystem: %s: the root is not a dictionary", plistFile.c_str());
        return false;
    }
    ParticleConfig config;
    if (!parseConfig(dict, plistFile, config)) {
        return false;
    }
    const size_t slash = plistFile.rfind('/');
    // The directory keeps its trailing slash, so "fx/fire.plist" gives "fx/" and a texture name
    // can be appended directly. A bare file name gives an empty directory.
    return initWithConfig(config, slash == std::string::npos ? "" : plistFile.substr(0, slash + 1));
}

bool ParticleSystem::initWithConfig(const ParticleConfig& config, const std::string& directory) {
    // A config built in code does not pass through parseConfig, so the ranges are checked here
    // too, before anything in the system changes.
    const std::string error = rangeError(config);
    if (!error.empty()) {
        log("ParticleSystem: %s", error.c_str());
        return false;
    }
    // A second initialisation reuses the atlas object and sets its capacity anew.
    if (!m_atlas) {
        m_atlas = new TextureAtlas();
    }
    if (!m_atlas->initWithCapacity(config.maxParticles)) {
        return false;
    }
    m_config = config;
    m_particles.clear();
    // Room for the whole pool up front, so emitting does not reallocate during play.
    m_particles.reserve(config.maxParticles);
    setShaderProgram(ShaderCache::getInstance()->programForKey(kShaderPositionTextureColor));

    Texture2D* texture = nullptr;
    if (!config.textureFileName.empty()) {
        const std::string& name = config.textureFileName;
        const std::string path =
            FileUtils::getInstance()->isAbsolutePath(name) ? name : directory + name;
        texture = TextureCache::getInstance()->addImage(path);
        if (!texture) {
            log("ParticleSystem: no texture %s, drawing white dots", path.c_str());
        }
    }
    // Comes after m_config and m_atlas are set: setTexture hands the texture to the atlas, and
    // updateBlendFunc reads blendAdditive from the config. A null texture, unnamed or not loaded,
    // turns into the default dot.
    setTexture(texture);
    resetSystem();
    return true;
}

// Removes living particles at once and restarts the duration. Clearing the vector keeps its
// reserved storage.
void ParticleSystem::resetSystem() {
    m_active = true;
    m_elapsed = 0;
    m_emitCounter = 0;
    m_particles.clear();
}

// Ends emission only: particles already alive play out in update, and the fraction owed towards
// the next one is dropped.
void ParticleSystem::stopSystem() {
    m_active = false;
    m_emitCounter = 0;
}

void ParticleSystem::setTexture(Texture2D* texture) {
    // The default dot can itself fail to be made, so m_texture may stay null; its other users test
    // for that.
    assignRetained(m_texture, texture ? texture : defaultTexture());
    if (m_atlas) {
        m_atlas->setTexture(m_texture);
    }
    updateBlendFunc();
}

void ParticleSystem::updateBlendFunc() {
    // writeQuads makes the same test to decide whether to multiply colours by alpha. The two must
    // agree, or translucent particles would be blended with their alpha applied twice or not at
    // all.
    const bool premultiplied = m_texture && m_texture->hasPremultipliedAlpha();
    m_blendFunc.src = premultiplied ? GL_ONE : GL_SRC_ALPHA;
    m_blendFunc.dst = m_config.blendAdditive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    // Here rather than at init: leaving the scene with cleanup drops the update, and a system
    // added again must run again.
    scheduleUpdate();
}

void ParticleSystem::update(float dt) {
    // Runs before emission, so a new particle is not aged by the step that created it and is first
    // drawn with its starting values.
    advanceParticles(dt);
    if (m_active) {
        const bool finite = m_config.duration != kDurationInfinity;
        // Limits the last step to what is left of the duration. With a duration of 1, 0.95 elapsed
        // and dt 0.1, only 0.05 s emits: at a rate of 100 that is 5 particles, not 10.
        const float emitTime =
            finite ? std::max(0.0f, std::min(dt, m_config.duration - m_elapsed)) : dt;
        m_elapsed += dt;
        m_emitCounter += emitTime * m_config.emissionRate;
        // The tolerance lets a sum that rounding left just below 1 still emit in this frame. The
        // counter then goes slightly negative, so the difference is carried over and the long-term
        // rate holds.
        while (m_emitCounter >= 1 - kTimeEpsilon && m_particles.size() < m_config.maxParticles) {
            emitParticle();
            m_emitCounter -= 1;
        }
        // A full pool drops what it owes rather than bursting when room appears.
        if (m_emitCounter >= 1) {
            // Only whole particles are dropped: 3.4 becomes 0.4, and the fraction still counts
            // towards the next one.
            m_emitCounter -= std::floor(m_emitCounter);
        }
        if (finite && m_elapsed >= m_config.duration - kTimeEpsilon) {
            m_active = false;
        }
    }
    // Also reached after stopSystem, once the last particle has died. The node must not be used
    // after the removal, which is the last statement of the tick.
    if (!m_active && m_particles.empty() && m_autoRemoveOnFinish && getParent()) {
        // The scheduler holds this node until the tick ends, so removal here is safe.
        removeFromParentAndCleanup(true);
    }
}

void ParticleSystem::emitParticle() {
    Random& random = Random::instance();
    // Every value draws once whether or not it varies, so a particle always takes the same
    // count of numbers from the source.
    auto spread = [&random](float var) { return var * (random.nextFloat() * 2 - 1); };
    auto spreadColor = [&](const Color4F& base, const Color4F& var) {
        // Each draw has its own statement, which fixes their order as red, green, blue, alpha.
        const float r = clamp01(base.r + spread(var.r));
        const float g = clamp01(base.g + spread(var.g));
        const float b = clamp01(base.b + spread(var.b));
        return Color4F{r, g, b, clamp01(base.a + spread(var.a))};
    };
    const ParticleConfig& c = m_config;
    Particle particle;
    // Drawn before the Point is built, since the order in which call arguments are evaluated is
    // unspecified and x and y could otherwise swap their random numbers.
    const float x = spread(c.posVar.x);
    particle.position = Point(x, spread(c.posVar.y));
    // With a lifespan of 1, a variance of 0.5 and a random value of 0.25, the spread is 0.5 *
    // (0.25 * 2 - 1) = -0.25 and the life 0.75. A variance above the lifespan could go below zero,
    // hence the floor.
    const float life = std::max(0.0f, c.lifespan + spread(c.lifespanVar));
    particle.timeToLive = life;
    // The divisor for the rates below, kept above zero so that a particle with no life does not
    // divide by zero.
    const float span = std::max(life, kTimeEpsilon);
    particle.color = spreadColor(c.startColor, c.startColorVar);
    const Color4F end = spreadColor(c.endColor, c.endColorVar);
    // Rates per second that reach the end colour as the life runs out: red from 1 to 0 over 2 s
    // gives -0.5.
    particle.deltaColor =
        Color4F{(end.r - particle.color.r) / span, (end.g - particle.color.g) / span,
                (end.b - particle.color.b) / span, (end.a - particle.color.a) / span};
    particle.size = std::max(0.0f, c.startSize + spread(c.startSizeVar));
    // Drawn even when the next line ignores it, to keep the count of random numbers per particle
    // constant.
    const float endSizeDrawn = std::max(0.0f, c.endSize + spread(c.endSizeVar));
    const float endSize = c.endSize < 0 ? particle.size : endSizeDrawn;
    particle.deltaSize = (endSize - particle.size) / span;
    particle.rotation = c.rotationStart;
    particle.deltaRotation = (c.rotationEnd - c.rotationStart) / span;
    const float angle = (c.angle + spread(c.angleVar)) * kPi / 180;
    const float speed = c.speed + spread(c.speedVar);
    // Degrees run anticlockwise from the x axis: 0 moves right, and 90 gives (0, speed), straight
    // up.
    particle.velocity = Point(std::cos(angle) * speed, std::sin(angle) * speed);
    m_particles.push_back(particle);
}

void ParticleSystem::advanceParticles(float dt) {
    const Point& gravity = m_config.gravity;
    // The index advances only past survivors. A dead particle is overwritten by the last one,
    // which must then be examined at the same index. This makes removal constant in cost but
    // changes the order of the particles, and with it their drawing order.
    for (size_t i = 0; i < m_particles.size();) {
        Particle& p = m_particles[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= kTimeEpsilon) {
            p = m_particles.back();
            m_particles.pop_back();
            continue;
        }
        // Velocity is updated first and the new value moves the particle. From rest, with gravity
        // -10 and dt 0.1, the velocity becomes -1 and the first step already moves it by -0.1.
        p.velocity = Point(p.velocity.x + gravity.x * dt, p.velocity.y + gravity.y * dt);
        p.position = Point(p.position.x + p.velocity.x * dt, p.position.y + p.velocity.y * dt);
        // Colour may drift slightly outside 0..1 here and is clamped when the quads are written.
        // Size is held at zero instead, since a negative one would turn the quad inside out.
        p.color = addScaled(p.color, p.deltaColor, dt);
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }
}

void ParticleSystem::writeQuads() {
    // The quads are rebuilt from nothing on each draw, as particles change place in the vector
    // when others die.
    m_atlas->removeAllQuads();
    const bool premultiplied = m_texture && m_texture->hasPremultipliedAlpha();
    for (const Particle& p : m_particles) {
        const float alpha = clamp01(p.color.a);
        // Alpha is clamped before it is used as the factor, so a value that drifted past 1 cannot
        // brighten the colour.
        const float scale = premultiplied ? alpha : 1;
        const Color4B color{toByte(p.color.r * scale), toByte(p.color.g * scale),
                            toByte(p.color.b * scale), toByte(alpha)};
        const float half = p.size / 2;
        // Clockwise in a y-up space.
        const float radians = -p.rotation * kPi / 180;
        const float cosine = std::cos(radians);
        const float sine = std::sin(radians);
        // Rotates an offset from the particle's centre and adds its position. At rotation 90 the
        // cosine is 0 and the sine -1, so the offset (0, 5) becomes (5, 0): what pointed up now
        // points right.
        auto corner = [&](float dx, float dy, float u, float v) {
            V3F_C4B_T2F vertex;
            vertex.vertices = {p.position.x + dx * cosine - dy * sine,
                               p.position.y + dx * sine + dy * cosine, 0};
            vertex.colors = color;
            vertex.texCoords = {u, v};
            return vertex;
        };
        // t = 0 is the image's top row.
        V3F_C4B_T2F_Quad quad;
        quad.bl = corner(-half, -half, 0, 1);
        quad.tl = corner(-half, half, 0, 0);
        quad.br = corner(half, -half, 1, 1);
        quad.tr = corner(half, half, 1, 0);
        // The current total is the index of the next free quad, so each call appends one. The pool
        // limit in update keeps this within the atlas capacity.
        m_atlas->updateQuad(quad, m_atlas->getTotalQuads());
    }
}

void ParticleSystem::draw() {
    ENG_ASSERT_MAIN_THREAD();
    if (!Director::getInstance()->getFrameRenderer() || m_particles.empty()) {
        return;
    }
    auto* program = dynamic_cast<GLProgram*>(Node::getShaderProgram());
    if (!program || !program->isLinked()) {
        // Logged once and not at each frame; the flag is cleared when a usable program is found,
        // so a later failure is reported again.
        if (!m_programReported) {
            log("ParticleSystem: %s program, nothing drawn", program ? "an unlinked" : "no usable");
            m_programReported = true;
        }
        return;
    }
    m_programReported = false;
    // Made current first, because OpenGL's uniform calls act on the program in use.
    program->use();
    program->setUniformsForBuiltins();
    gl::blendFunc(m_blendFunc.src, m_blendFunc.dst);
    writeQuads();
    m_atlas->drawQuads();
}

} // namespace eng
