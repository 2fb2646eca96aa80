/*
 * Holds the GLSL text for drawing meshes, the sky and a kept picture. The strings have no version
 * line, so one must be put in front before they compile. kSkyCommon declares the sun and sky
 * uniforms and skyColor, which kMeshFragment and kSkyFragment use without declaring, so it has to
 * come before either; meshFragment does that joining for meshes. The outputs of a vertex text must
 * match the inputs of its fragment text by name and type, so change the two together.
 */
#include "platform/render/Shaders.h"

#include <string>

namespace sky::shaders {

// Written for GLSL 3.30 core and GLSL ES 3.00 alike: explicit attribute locations, `in`/`out`, one named
// fragment output, no built-ins beyond what both have.

const char* const kSkyCommon = R"(
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyGround;
uniform vec3 uSunDir;     // towards the sun
uniform vec3 uSunColor;
uniform float uSunGlow;

vec3 skyColor(vec3 d) {
    float y = d.y;
    vec3 c;
    if (y >= 0.0) c = mix(uSkyHorizon, uSkyTop, pow(clamp(y, 0.0, 1.0), 0.55));
    else c = mix(uSkyHorizon, uSkyGround, sqrt(clamp(-y * 4.0, 0.0, 1.0)));
    // Whole powers by multiplying: software GL runs every pow() as a logarithm and an exponential, on every
    // pixel of the sky and of everything in fog.
    float s = max(dot(d, uSunDir), 0.0);
    float s2 = s * s;
    float s6 = s2 * s2 * s2;
    float s12 = s6 * s6;
    float s24 = s12 * s12;
    c += uSunColor * uSunGlow * (0.22 * s6 + 0.45 * (s24 * s24));
    return c;
}
)";

// The mesh's vertex buffers must feed attribute locations 0 to 3 in this order. vWorldU carries
// the world position and u, vNormalV the normal and v; the fragment stage puts the pair together
// again. The normal may leave here at any length, since the fragment stage normalizes it after
// interpolation.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProj;
// The texture coordinates ride in the spare fourth components of the world position and the normal: software GL
// keeps three vectors of 16 bytes for each value a triangle hands on, for every triangle it has queued, so one
// fewer saves it 48 bytes a triangle and the work of setting them up.
out vec4 vWorldU;
out vec4 vNormalV;
out vec4 vColor;
void main() {
    vec4 w = uModel * vec4(aPosition, 1.0);
    vWorldU = vec4(w.xyz, aUv.x);
    vNormalV = vec4(uNormalMatrix * aNormal, aUv.y);
    vColor = aColor;
    gl_Position = uViewProj * w;
}
)";

// Works in the order tint and texture, light, fog; light and fog leave alpha alone. Ambient light
// follows the normal's height: n.y of 1 takes the sky's colour, -1 the ground's, 0 half of each.
// An emission of 1 cancels the lighting. Fog grows with distance: at a density of 0.0025,
// something 400 units away is 1 - exp(-1), about 63%, fog. The fog direction is kept from pointing
// below the horizon, so ground seen from above fades to the horizon's colour and not to
// uSkyGround.
const char* const kMeshFragment = R"(
in vec4 vWorldU;
in vec4 vNormalV;
in vec4 vColor;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform int uUseTexture;
uniform int uLit;
uniform int uFog;
uniform int uTwoSided;
uniform float uEmission;
uniform vec3 uCameraPos;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform float uFogDensity;
#ifdef KEPT_DEPTH
uniform sampler2D uKeptDepth;
uniform int uUseKeptDepth;
uniform ivec2 uKeptOffset;  // where the screen's corner lies in the kept picture
#endif
out vec4 fragColor;
void main() {
#ifdef KEPT_DEPTH
    // Hidden behind the kept still scenery. A nearest sample at the pixel's centre, not a texelFetch: software
    // GL fetches texels through a far slower general path.
    if (uUseKeptDepth != 0 &&
        gl_FragCoord.z > texture(uKeptDepth, (gl_FragCoord.xy + vec2(uKeptOffset)) / vec2(textureSize(uKeptDepth, 0))).r)
        discard;
#endif
    vec4 base = uColor * vColor;
    if (uUseTexture != 0) base *= texture(uTexture, vec2(vWorldU.w, vNormalV.w));
    vec3 c = base.rgb;
    if (uLit != 0) {
        vec3 n = normalize(vNormalV.xyz);
        if (uTwoSided != 0 && !gl_FrontFacing) n = -n;
        float ndl = max(dot(n, uSunDir), 0.0);
        vec3 light = uLightColor * ndl + mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
        // Thin sails glow when the sun is behind them.
        if (uTwoSided != 0) light += uLightColor * 0.55 * max(dot(-n, uSunDir), 0.0);
        c = mix(c * light, c, uEmission);
    }
    if (uFog != 0) {
        vec3 toFrag = vWorldU.xyz - uCameraPos;
        float dist = length(toFrag);
        vec3 d = toFrag / max(dist, 1e-4);
        float f = 1.0 - exp(-dist * uFogDensity);
        c = mix(c, skyColor(vec3(d.x, max(d.y, 0.0), d.z)), clamp(f, 0.0, 1.0));
    }
    fragColor = vec4(c, base.a);
}
)";

// With z equal to w the depth comes out as exactly 1, so against a buffer cleared to 1 the sky
// passes a GL_LEQUAL test but not GL_LESS.
const char* const kSkyVertex = R"(
layout(location = 0) in vec2 aCorner;
out vec2 vNdc;
void main() {
    vNdc = aCorner;
    // On the far plane, so that only pixels no scenery covers pay for the sky.
    gl_Position = vec4(aCorner, 1.0, 1.0);
}
)";

// The view direction is the far point minus the near point of the pixel, so the camera's position
// drops out. uSunCos is compared with the cosine of the angle to the sun, so a smaller value makes
// a larger disc. fbm divides by 0.9375, the sum of its four weights, to stay within 0 to 1. Cover
// moves the noise thresholds: at 0.45, noise below 0.535 is clear and above 0.78 is full cloud.
// The 0.12 added to d.y keeps the division finite at the horizon.
const char* const kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCloudColor;
uniform float uCloudCover;
uniform float uCloudScale;
uniform vec2 uCloudOffset;
uniform float uSunCos;
out vec4 fragColor;

float hash(vec2 p) {
    p = fract(p * vec2(123.34, 456.21));
    p += dot(p, p + 45.32);
    return fract(p.x * p.y);
}
float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), u.x), u.y);
}
float fbm(vec2 p) {
    float v = 0.5 * noise(p);
    p = p * 2.03 + vec2(17.1, 3.7);
    v += 0.25 * noise(p);
    p = p * 2.01 + vec2(5.3, 11.9);
    v += 0.125 * noise(p);
    p = p * 2.02 + vec2(2.9, 7.1);
    v += 0.0625 * noise(p);
    return v / 0.9375;
}

void main() {
    vec4 farP = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec4 nearP = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec3 d = normalize(farP.xyz / farP.w - nearP.xyz / nearP.w);
    vec3 c = skyColor(d);
    float s = dot(d, uSunDir);
    // The sun's disc with a soft rim.
    float disc = smoothstep(uSunCos - 0.00035, uSunCos + 0.00015, s);
    c = mix(c, uSunColor * 1.25 + vec3(0.15), disc);
    if (d.y > 0.0 && uCloudCover > 0.0) {
        // Clouds on a flat layer overhead: nearer the horizon they crowd together and thin out.
        vec2 p = d.xz / (d.y + 0.12) * (0.9 / max(uCloudScale, 0.05)) + uCloudOffset;
        float n = fbm(p);
        float density = smoothstep(0.85 - uCloudCover * 0.7, 1.05 - uCloudCover * 0.6, n);
        density *= smoothstep(0.0, 0.18, d.y);
        float toSun = max(s, 0.0);
        float toSun4 = (toSun * toSun) * (toSun * toSun);
        float toSun8 = toSun4 * toSun4;
        float lit = 0.9 + 0.25 * toSun4;
        vec3 cloud = uCloudColor * lit * mix(1.0, 0.88, smoothstep(0.6, 1.0, n));
        cloud += uSunColor * 0.5 * (toSun8 * toSun8);
        // Far clouds sink into the haze of the horizon.
        cloud = mix(c + vec3(0.06), cloud, smoothstep(0.02, 0.4, d.y));
        c = mix(c, cloud, density * 0.9);
    }
    fragColor = vec4(c, 1.0);
}
)";

// Maps corners from -1..1 to 0..1, then into the part of the kept picture the screen shows. For a
// screen 800 wide placed 100 pixels into a picture 1000 wide, scale 0.8 and bias 0.1 make x run
// from 0.1 to 0.9.
const char* const kRestoreVertex = R"(
layout(location = 0) in vec2 aCorner;
uniform vec2 uKeptScale;  // the screen's size over the kept picture's
uniform vec2 uKeptBias;   // where the screen's corner lies in the kept picture, over the kept picture's size
out vec2 vUv;
void main() {
    vUv = (aCorner * 0.5 + 0.5) * uKeptScale + uKeptBias;
    gl_Position = vec4(aCorner, 0.0, 1.0);
}
)";

// A plain nearest sample at an interpolated coordinate: software GL samples an 8-bit texture this way at about
// half the price of a texelFetch at gl_FragCoord, which goes through its general per-texel format conversion.
// Every screen pixel pays it every frame.
const char* const kRestoreFragment = R"(
in vec2 vUv;
uniform sampler2D uKeptColor;
out vec4 fragColor;
void main() {
    fragColor = texture(uKeptColor, vUv);
}
)";

// The define must come before the text whose #ifdef tests it, and kSkyCommon before the code that
// calls skyColor. Shader::build adds the version line in front of all this, where GLSL requires
// it.
std::string meshFragment(bool keptDepth) {
    return std::string(keptDepth ? "#define KEPT_DEPTH\n" : "") + kSkyCommon + kMeshFragment;
}

}  // namespace sky::shaders
