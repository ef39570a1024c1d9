#pragma once
// A particle emitter in gravity mode, simulated on the CPU and drawn as textured quads through
// a TextureAtlas in one draw call.
//
// Systems are read from our own property-list format, a dictionary of these keys (any other
// key, a value that does not parse or a value out of range makes the file malformed):
//   maxParticles   integer 1..kMaxParticles (required): the pool; nothing is born while full
//   duration       seconds > 0, or -1 for an emitter that never stops (required)
//   emissionRate   particles a second, >= 0 (required)
//   lifespan       seconds > 0 (required); lifespanVar >= 0
//   angle          degrees, counter-clockwise from +x; angleVar
//   speed          points a second; speedVar
//   gravity        "{x,y}", points a second squared
//   posVar         "{x,y}", >= 0: particles start uniformly within +-posVar of the origin
//   startSize      points, >= 0 (required); startSizeVar, endSize, endSizeVar >= 0; without
//                  endSize a particle keeps its start size
//   startColor     "r,g,b,a", each 0..1 (default opaque white); startColorVar; endColor
//                  (default the start colour); endColorVar
//   rotationStart  degrees, clockwise like node rotation; rotationEnd (default the start)
//   blendAdditive  bool: add onto what is below rather than draw over it
//   textureFileName  relative to the plist's folder as named (so search paths apply); without
//                  one, or when it cannot be loaded (logged), a white dot of the engine's own.
// Omitted "Var" keys are 0. Each drawn value is value + var * r, r uniform in [-1, 1] from
// eng::Random, so a seeded run repeats exactly; sizes and colours are clamped at their ranges.
//
// Particles live in the system's own space: they start around its origin and move with it.
// The system steps in update() by the scheduler's dt (scheduled whenever it enters the scene):
// live particles age and move first, then new ones are born for the part of dt that lies
// within the duration. Past the duration the system is no longer active; with auto-remove
// set it removes itself from its parent (with cleanup) once no particle is left.

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/gl/texture_atlas.h"
#include "engine/scene/node.h"

#include <string>
#include <vector>

namespace eng {

class Dictionary;
class GLProgram;
class Texture2D;

struct ParticleConfig {
    unsigned maxParticles = 0;
    float duration = 0;
    float emissionRate = 0;
    float lifespan = 0;
    float lifespanVar = 0;
    float angle = 0;
    float angleVar = 0;
    float speed = 0;
    float speedVar = 0;
    Point gravity;
    Point posVar;
    float startSize = 0;
    float startSizeVar = 0;
    // Negative: the particle keeps its start size.
    float endSize = -1;
    float endSizeVar = 0;
    Color4F startColor{1, 1, 1, 1};
    Color4F startColorVar;
    Color4F endColor{1, 1, 1, 1};
    Color4F endColorVar;
    float rotationStart = 0;
    float rotationEnd = 0;
    bool blendAdditive = false;
    std::string textureFileName;
};

class ParticleSystem : public Node {
public:
    static constexpr float kDurationInfinity = -1;
    static constexpr unsigned kMaxParticles = TextureAtlas::kMaxCapacity;
    // The texture-cache key of the white dot used when a system names no usable texture.
    static constexpr const char* kDefaultTextureKey = "/eng/particle-dot";

    // Null and a log line naming the file when it is missing or malformed.
    static ParticleSystem* create(const std::string& plistFile);
    // False and a log line naming `sourceName` when the dictionary is not a valid system.
    static bool parseConfig(const Dictionary* dict, const std::string& sourceName,
                            ParticleConfig& config);

    ParticleSystem() = default;
    ~ParticleSystem() override;
    bool initWithFile(const std::string& plistFile);
    // textureFileName is resolved against `directory` ("" or ending in '/').
    bool initWithConfig(const ParticleConfig& config, const std::string& directory);

    const ParticleConfig& getConfig() const { return m_config; }
    unsigned getTotalParticles() const { return m_config.maxParticles; }
    unsigned getParticleCount() const { return static_cast<unsigned>(m_particles.size()); }

    void setAutoRemoveOnFinish(bool autoRemove) { m_autoRemoveOnFinish = autoRemove; }
    bool isAutoRemoveOnFinish() const { return m_autoRemoveOnFinish; }
    // Drops every particle and emits again from the start of the duration.
    void resetSystem();
    // Emits no more; live particles run out their lives.
    void stopSystem();
    // True while emitting: from creation or reset until the duration ends or stopSystem().
    bool isActive() const { return m_active; }

    // Retained; null draws the white dot. The blend follows the texture's premultiplication
    // and blendAdditive.
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return m_texture; }
    void setBlendFunc(const BlendFunc& blendFunc) { m_blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return m_blendFunc; }

    void onEnter() override;
    void update(float dt) override;
    // Uses the node's program ("ShaderPositionTextureColor" unless set) and the blend, and
    // draws every live particle in one call; nothing without a frame renderer.
    void draw() override;

private:
    struct Particle {
        Point position;
        Point velocity;
        Color4F color;
        Color4F deltaColor;
        float size = 0;
        float deltaSize = 0;
        float rotation = 0;
        float deltaRotation = 0;
        float timeToLive = 0;
    };

    void emitParticle();
    void advanceParticles(float dt);
    void updateBlendFunc();
    void writeQuads();

    ParticleConfig m_config;
    std::vector<Particle> m_particles;
    TextureAtlas* m_atlas = nullptr;
    Texture2D* m_texture = nullptr;
    BlendFunc m_blendFunc = kBlendAlphaNonPremultiplied;
    bool m_active = true;
    bool m_autoRemoveOnFinish = false;
    float m_elapsed = 0;
    // Particles owed by the emission rate, fractions included.
    float m_emitCounter = 0;
    bool m_programReported = false;
};

} // namespace eng
