/*
 * GLSL text for lit meshes, lines and particles, outlines and depth-only drawing, joined into
 * programs by putting pieces one after another. The lit, outline and depth vertex bodies use the
 * per-instance attributes without declaring them, so kInstancedInputs must stand in front of them;
 * kEffectVertex declares its own inputs and must not have it. In the lit pair, light indices
 * travel from the instance data through vLights into the uniform light arrays, where Local adds
 * each one's share. That share falls to zero at the light's range: with range 10 and distance 5,
 * x2 is 0.25 and the falloff is 0.5625 / 3 = 0.1875.
 */
#pragma once
// The renderer's shaders, written once in the common ground of GLSL 3.30 core and GLSL ES 3.00;
// Window::ShaderHeader() supplies the #version line and precisions for the context at hand.

namespace engine::shaders {

// Per-vertex: position, normal, texture coordinate. Per-instance: the model matrix (4 columns),
// the normal matrix (3 columns) and the light-table indices of the few point and spot lights that
// reach the copy (-1 for none, nearest first), so one call draws every copy of a mesh with a material.
inline constexpr const char* kInstancedInputs = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
layout(location = 8) in vec3 aNormal0;
layout(location = 9) in vec3 aNormal1;
layout(location = 10) in vec3 aNormal2;
layout(location = 11) in vec4 aLights;
)";

// Needs kInstancedInputs in front. The light indices arrive as floats, and adding 0.5 before floor
// rounds them to the nearest integer: 2.0 gives 2, and -1.0 gives floor(-0.5) = -1, so "none"
// survives for the fragment stage's >= 0 tests. They are passed flat because integers cannot be
// interpolated. vNormal may leave here at any length, as the fragment stage normalises it, and
// vShadowPos keeps its w for the divide there. The position must be computed by the same
// expressions as in kDepthVertex, from the same matrix values, because `invariant` promises equal
// results only for matching computations; change both together.
inline constexpr const char* kLitVertex = R"(
uniform mat4 uViewProjection;
uniform vec2 uUvScale;
uniform mat4 uShadowMatrix;
out vec3 vWorldPos;
out vec4 vShadowPos;
out vec3 vNormal;
out vec2 vUv;
flat out ivec4 vLights;
// The same depth as the depth pre-pass computes, to the bit, so the shading pass's depth test
// (less or equal) lets exactly the nearest surface through.
invariant gl_Position;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vWorldPos = world.xyz;
    vShadowPos = uShadowMatrix * world;
    vLights = ivec4(floor(aLights + 0.5));
    vNormal = mat3(aNormal0, aNormal1, aNormal2) * aNormal;
    vUv = aUv * uUvScale;
    gl_Position = uViewProjection * world;
}
)";

// Built once per pair of LOCAL_LIGHTS (0 to 4) and SHADOWED (0 or 1), defined in front.
inline constexpr const char* kLitFragment = R"(
#define MAX_LIGHTS 16
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
flat in ivec4 vLights;
layout(location = 0) out vec4 fragColor;

uniform vec4 uColor;
uniform vec3 uEmission;
uniform int uUnlit;
uniform sampler2D uTexture;

uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform vec4 uFog;          // start, end, on (1 or 0)
uniform vec3 uFogColor;

// The camera's light table: directional lights first (all of them shine on everything), then
// point and spot lights, of which each copy names its own few in vLights.
uniform int uDirectionalCount;
uniform vec4 uLightPosition[MAX_LIGHTS];   // xyz, w = kind: 0 directional, 1 point, 2 spot
uniform vec4 uLightDirection[MAX_LIGHTS];  // xyz = the way the light shines, w = range
uniform vec4 uLightColor[MAX_LIGHTS];      // rgb = colour x intensity
uniform vec2 uLightCone[MAX_LIGHTS];       // cosines of the outer and inner half-angles

uniform int uShadowLight;                  // index of the light casting a shadow, or -1
uniform float uShadowStrength;
in vec4 vShadowPos;                        // the point as the shadow map sees it
uniform sampler2DShadow uShadowMap;

float ShadowVisibility() {
    vec4 p = vShadowPos;
    if (p.w <= 0.0) return 1.0;
    vec3 c = p.xyz / p.w * 0.5 + 0.5;
    if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
    float lit = texture(uShadowMap, vec3(c.xy, c.z - 0.0005));
    return mix(1.0, lit, uShadowStrength);
}

vec3 Directional(int i, vec3 n) {
    return uLightColor[i].rgb * max(dot(n, -uLightDirection[i].xyz), 0.0);
}

// Without branches: software renderers run both sides of one anyway. A point light's cone is
// set wide open (cosines -2 and -1), so the spot term is 1 for it.
vec3 Local(int i, vec3 n, float shadow) {
    vec3 d = uLightPosition[i].xyz - vWorldPos;
    float d2 = max(dot(d, d), 1e-8);
    vec3 toLight = d * inversesqrt(d2);
    float x2 = d2 / (uLightDirection[i].w * uLightDirection[i].w);
    float window = max(1.0 - x2, 0.0);
    float attenuation = window * window / (1.0 + 8.0 * x2);
    attenuation *= smoothstep(uLightCone[i].x, uLightCone[i].y, dot(-toLight, uLightDirection[i].xyz));
    attenuation *= i == uShadowLight ? shadow : 1.0;
    return uLightColor[i].rgb * (max(dot(n, toLight), 0.0) * attenuation);
}

void main() {
    vec4 base = uColor * texture(uTexture, vUv);
    vec3 color = base.rgb;
    if (uUnlit == 0) {
        vec3 n = normalize(vNormal);
        vec3 light = uAmbient;
#if SHADOWED
        float shadow = ShadowVisibility();
#else
        float shadow = 1.0;
#endif
        for (int i = 0; i < uDirectionalCount; ++i) light += Directional(i, n);
        // Software renderers pay for every branch, taken or not, so each program has only as many
        // light slots as the copies it draws need (LOCAL_LIGHTS) and only those reached by the
        // shadow-casting light look the shadow up.
#if LOCAL_LIGHTS > 0
        if (vLights.x >= 0) light += Local(vLights.x, n, shadow);
#endif
#if LOCAL_LIGHTS > 1
        if (vLights.y >= 0) light += Local(vLights.y, n, shadow);
#endif
#if LOCAL_LIGHTS > 2
        if (vLights.z >= 0) light += Local(vLights.z, n, shadow);
#endif
#if LOCAL_LIGHTS > 3
        if (vLights.w >= 0) light += Local(vLights.w, n, shadow);
#endif
        color *= light;
    }
    color += uEmission;
    if (uFog.z > 0.5) {
        float f = clamp((length(vWorldPos - uCameraPos) - uFog.x) / max(uFog.y - uFog.x, 1e-4), 0.0, 1.0);
        color = mix(color, uFogColor, f);
    }
    fragColor = vec4(color, base.a);
}
)";

// Lines and particles: world-space vertices with a colour, unlit, fogged.
inline constexpr const char* kEffectVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProjection;
out vec3 vWorldPos;
out vec2 vUv;
out vec4 vColor;
void main() {
    vWorldPos = aPosition;
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// With uRound at 1 the square spanned by vUv 0 to 1 becomes a soft disc: the centre (0.5, 0.5) has
// r = 0 and keeps its alpha, (0.875, 0.5) has r = 0.75 and keeps half, and from r = 1 outwards
// alpha is 0 and the fragment is discarded, writing neither colour nor depth. Other values leave
// the colour's alpha alone and ignore vUv. Fog uses the same formula as kLitFragment so that
// effects fade in step with the meshes around them: start 10, end 30 and distance 15 mix in a
// quarter of the fog colour. The 1e-4 floor avoids dividing by zero when start equals end, and
// alpha is not fogged.
inline constexpr const char* kEffectFragment = R"(
in vec3 vWorldPos;
in vec2 vUv;
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
uniform int uRound;
uniform vec3 uCameraPos;
uniform vec4 uFog;
uniform vec3 uFogColor;
void main() {
    vec4 color = vColor;
    if (uRound == 1) {
        float r = length(vUv * 2.0 - 1.0);
        color.a *= 1.0 - smoothstep(0.5, 1.0, r);
        if (color.a <= 0.004) discard;
    }
    if (uFog.z > 0.5) {
        float f = clamp((length(vWorldPos - uCameraPos) - uFog.x) / max(uFog.y - uFog.x, 1e-4), 0.0, 1.0);
        color.rgb = mix(color.rgb, uFogColor, f);
    }
    fragColor = color;
}
)";

// The outline's hull: the mesh pushed outwards from its centre by a width in metres.
inline constexpr const char* kOutlineVertex = R"(
uniform mat4 uViewProjection;
uniform vec3 uCenter;
uniform float uWidth;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vec3 center = (model * vec4(uCenter, 1.0)).xyz;
    vec3 out_ = world.xyz - center;
    float len = length(out_);
    if (len > 1e-5) world.xyz += out_ / len * uWidth;
    gl_Position = uViewProjection * world;
}
)";

// Reads nothing from the vertex stage, so it links with kOutlineVertex, which outputs only a
// position. The colour is written exactly as given, without lighting or fog, so an outline keeps
// its colour at any distance.
inline constexpr const char* kSolidFragment = R"(
layout(location = 0) out vec4 fragColor;
uniform vec4 uColor;
void main() { fragColor = uColor; }
)";

// Depth alone: from the shadow-casting light's point of view, and the camera's depth pre-pass.
inline constexpr const char* kDepthVertex = R"(
uniform mat4 uViewProjection;
invariant gl_Position;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    gl_Position = uViewProjection * world;
}
)";

// Empty on purpose: the depth comes from gl_Position through the fixed depth stage, and no colour
// output is declared. The stage still has to exist, because GLSL ES programs do not link without a
// fragment shader and ShaderProgram::Build always compiles both.
inline constexpr const char* kDepthFragment = R"(
void main() {}
)";

} // namespace engine::shaders
