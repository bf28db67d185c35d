// Internal: GLSL sources of the renderer, written for the subset shared by GLSL 3.30 core and
// GLSL ES 3.00. They carry no #version line: the renderer prepends one with precision lines.
// The mesh shader is compiled once per shading mode (MODE 0 lit, 1 unlit, 2 water), texture use
// (HAS_TEXTURE), point-light count (POINT_LIGHTS 0, 1, 2, 4 or 8) and shadow lookups (SHADOWS 0
// or 1): a software rasteriser runs both sides of a branch, so these choices are made when
// compiling, not per pixel.
#pragma once

namespace mb::detail::shaders {

// Shared functions: colour space conversions, tone mapping and fog.
inline constexpr const char* kCommon = R"(
// Gamma 2 stands in for sRGB's curve: squares and square roots cost a fraction of pow on a
// software rasteriser, and the difference is below what a player can see.
vec3 ToLinear(vec3 c) { return c * c; }
// Filmic curve (Narkowicz's fit of ACES), then display gamma.
vec3 ToDisplay(vec3 linear, float exposure) {
  vec3 x = linear * exposure;
  vec3 mapped = clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
  return sqrt(mapped);
}
// Fog fades to the horizon colour of the sky (display space) so the world ends softly. `fog`
// maps the distance to the fog's start ... end onto 0 ... 1 (scale, offset: no division per
// pixel); both are 0 without fog.
float FogAmount(vec2 fog, float dist) { return clamp(dist * fog.x + fog.y, 0.0, 1.0); }
vec3 ApplyFog(vec3 display, vec3 fogColor, vec2 fog, float dist) {
  float f = FogAmount(fog, dist);
  f = f * f * (3.0 - 2.0 * f);
  return mix(display, fogColor, f);
}
)";

// The four i_model vectors are the columns of the instance's model matrix. Dividing the normal by
// the squared axis lengths before multiplying keeps it perpendicular under uneven scale: with x
// scaled by 2, (0.707, 0.707, 0) becomes (0.354, 0.707, 0) before normalising, and the 1e-8 floor
// avoids a division by zero on a flattened axis. Smoothness 0.5 gives v_spec a power of 132 and a
// scale of 0.4375; smoothness 0 gives scale 0, hiding the lit highlight. The swell moves world
// before v_world and v_shadow are taken from it, so shading, shadow lookup and position agree.
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec4 i_model0;
layout(location = 5) in vec4 i_model1;
layout(location = 6) in vec4 i_model2;
layout(location = 7) in vec4 i_model3;
layout(location = 8) in vec4 i_color;     // linear rgb, alpha
layout(location = 9) in vec4 i_emission;  // linear rgb, smoothness
layout(location = 10) in vec4 i_tiling;   // texture tiling xy

uniform mat4 u_viewProj;
uniform mat4 u_shadowMatrix;
uniform float u_normalOffset;  // world units along the normal for shadow lookups
uniform float u_time;          // seconds
uniform int u_vertexColors;

out vec3 v_world;
out vec3 v_normal;
out vec4 v_color;
out vec2 v_uv;
// One per instance, nothing to interpolate: emission (linear rgb) and smoothness; the
// highlight's power and scale, worked out here rather than at every pixel.
flat out vec4 v_emission;
flat out vec2 v_spec;
out vec3 v_shadow;         // shadow map uv and depth (the sun's projection is orthographic)

// A gentle swell (at most 0.06 world units up or down) so shores stay where the level put them.
float Waves(vec2 p, float t) {
  return 0.025 * sin(p.x * 0.35 + t * 1.1) + 0.02 * sin(p.y * 0.42 - t * 0.9) +
         0.012 * sin((p.x + p.y) * 0.9 + t * 1.7);
}

void main() {
  mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
  vec4 world = model * vec4(a_position, 1.0);
#if MODE == 2
  world.y += Waves(world.xz, u_time);
#endif
  // Normals through the inverse transpose of a rotation-and-scale matrix: M * (n / scale^2).
  mat3 m = mat3(model);
  vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
  vec3 n = normalize(m * (a_normal / max(s2, vec3(1e-8))));
  v_world = world.xyz;
  v_normal = n;
  vec3 vc = u_vertexColors != 0 ? a_color.rgb * a_color.rgb : vec3(1.0);
  v_color = vec4(i_color.rgb * vc, i_color.a * a_color.a);
  v_uv = a_uv * i_tiling.xy;
  v_emission = i_emission;
  float power = 8.0 + i_emission.a * 248.0;
  v_spec = vec2(power, i_emission.a * (power + 8.0) * (0.25 / 40.0));
  v_shadow = (u_shadowMatrix * vec4(world.xyz + n * u_normalOffset, 1.0)).xyz;
  gl_Position = u_viewProj * world;
}
)";

// Needs kCommon ahead of it for ToDisplay and ApplyFog. Lighting adds up in linear space, then
// comes tone mapping, then fog, whose colour is already in display space; swapping the last two
// would tone map the fog. Emission is added in each mode, including unlit. With shadow strength
// 0.8 and one of the two lookups blocked, lit is 1 and Shadow returns 0.6 before fading. A point
// light reaches zero at its range and gives 0.28 at half of it (q 0.25, k 0.75, 0.5625 / 2), and
// surfaces turned away still get 15 percent.
inline constexpr const char* kMeshFragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec4 v_color;
in vec2 v_uv;
flat in vec4 v_emission;
flat in vec2 v_spec;
in vec3 v_shadow;

uniform sampler2D u_texture;
uniform highp sampler2DShadow u_shadowMap;
uniform int u_doubleSided;
uniform float u_time;
uniform vec3 u_cameraPos;
uniform vec3 u_sunDir;        // towards the sun
uniform vec3 u_sunColor;      // linear, intensity applied
uniform float u_shadowStrength;
uniform vec2 u_shadowOffset;  // a texel and a half apart on a diagonal, in shadow map uv
uniform vec2 u_shadowFade;    // distance to 0 where shadows start fading ... 1 where gone
uniform vec3 u_ambientSky;    // linear
uniform vec3 u_ambientGround;
uniform vec3 u_fogColor;      // display space
uniform vec2 u_fog;           // see FogAmount
uniform float u_exposure;
#if POINT_LIGHTS
// Unused slots hold a far light of no colour: a fixed count unrolls, with no per-pixel branch.
uniform vec4 u_pointPos[POINT_LIGHTS];    // xyz, range
uniform vec4 u_pointColor[POINT_LIGHTS];  // linear rgb times intensity
#endif

out vec4 o_color;

// `ndl`: the sun's cosine on the surface; `dist`: world units from the camera. The map is fitted
// around the view up to the shadow distance, so every pixel nearer than that lies inside it, and
// farther ones fade to fully lit whatever the lookups read: no range checks per pixel. A
// strength of 0 leaves 1 as well.
float Shadow(float ndl, float dist) {
#if SHADOWS
  vec3 p = v_shadow;
  // Two bilinear comparisons a texel and a half apart on a diagonal: each already blends four
  // texels, so the pair gives a soft penumbra at half the reads of a rotated grid of four. The
  // bias grows as the surface turns from the sun.
  float ref = p.z - (0.0021 - 0.0015 * ndl);
  float lit = texture(u_shadowMap, vec3(p.xy + u_shadowOffset, ref)) +
              texture(u_shadowMap, vec3(p.xy - u_shadowOffset, ref));
  float fade = clamp(dist * u_shadowFade.x + u_shadowFade.y, 0.0, 1.0);
  return mix(1.0 - u_shadowStrength * (1.0 - 0.5 * lit), 1.0, fade);
#else
  return 1.0;
#endif
}

#if POINT_LIGHTS
vec3 PointLights(vec3 n, vec3 albedo) {
  vec3 sum = vec3(0.0);
  for (int i = 0; i < POINT_LIGHTS; ++i) {
    vec3 d = u_pointPos[i].xyz - v_world;
    float invR2 = 1.0 / (u_pointPos[i].w * u_pointPos[i].w);
    float d2 = dot(d, d);
    float q = d2 * invR2;
    float k = max(1.0 - q, 0.0);
    float atten = k * k / (1.0 + 4.0 * q);
    vec3 l = d * inversesqrt(max(d2, 1e-6));
    sum += u_pointColor[i].rgb * atten * (max(dot(n, l), 0.0) * 0.85 + 0.15);
  }
  return sum * albedo;
}
#endif

vec3 Water(vec3 n0, vec3 view, float shadow) {
  // Moving highlights: two scrolling ripple fields perturb the normal.
  vec2 p = v_world.xz;
  float t = u_time;
  vec2 g = vec2(cos(p.x * 1.3 + t * 1.4) + 0.6 * cos((p.x + p.y) * 2.1 - t * 1.9),
                cos(p.y * 1.5 - t * 1.2) + 0.6 * cos((p.x - p.y) * 2.4 + t * 1.6));
  // Ripples calm with distance: far away they would only alias into a pattern.
  float calm = 0.08 / (1.0 + length(v_world - u_cameraPos) * 0.04);
  vec3 n = normalize(vec3(g.x * calm, 1.0, g.y * calm));
  float facing = max(dot(n, view), 0.0);
  float fresnel = 0.04 + 0.96 * pow(1.0 - facing, 5.0);
  vec3 deep = vec3(0.005, 0.06, 0.2);
  vec3 turquoise = vec3(0.02, 0.36, 0.42);
  vec3 body = mix(turquoise, deep, clamp(1.0 - facing * 1.2, 0.0, 1.0));
  vec3 sky = mix(u_ambientGround, u_ambientSky * 1.6, 0.75);
  vec3 h = normalize(u_sunDir + view);
  float highlight = pow(max(dot(n, h), 0.0), 180.0) * 6.0;
  float glint = pow(max(dot(n, h), 0.0), 1200.0) * 30.0;
  vec3 lit = body * (u_ambientSky * 0.9 + u_sunColor * 0.35 * shadow) + sky * fresnel * 0.6;
  return (lit + u_sunColor * (highlight + glint) * shadow) * v_color.rgb;
}

void main() {
#if HAS_TEXTURE
  vec4 tex = texture(u_texture, v_uv);
#else
  vec4 tex = vec4(1.0);
#endif
  vec3 albedo = tex.rgb * tex.rgb * v_color.rgb;
  float alpha = tex.a * v_color.a;
  vec3 n = normalize(v_normal);
  if (u_doubleSided != 0 && !gl_FrontFacing) n = -n;
  vec3 toCam = u_cameraPos - v_world;
  // One reciprocal square root gives both the distance and the direction.
  float d2 = max(dot(toCam, toCam), 1e-8);
  float invDist = inversesqrt(d2);
  float dist = d2 * invDist;
  vec3 view = toCam * invDist;

  vec3 color;
#if MODE == 1
  color = albedo;
#elif MODE == 2
  color = Water(n, view, Shadow(max(u_sunDir.y, 0.0), dist));
#else
  {
    float ndl = max(dot(n, u_sunDir), 0.0);
    // Facing away from the sun (ndl 0) the shadow multiplies nothing.
    float lit = ndl * Shadow(ndl, dist);
    vec3 ambient = mix(u_ambientGround, u_ambientSky, n.y * 0.5 + 0.5);
    vec3 h = normalize(u_sunDir + view);
    // Schlick's rational stand-in for pow(x, power): no exp or log per pixel.
    float x = max(dot(n, h), 0.0);
    float power = v_spec.x;
    float highlight = x / (power - power * x + x) * v_spec.y;
    color = albedo * ambient + u_sunColor * (lit * (albedo + highlight));
#if POINT_LIGHTS
    color += PointLights(n, albedo);
#endif
  }
#endif
  color += v_emission.rgb;
  vec3 display = ToDisplay(color, u_exposure);
  o_color = vec4(ApplyFog(display, u_fogColor, u_fog, dist), alpha);
}
)";

// Attribute locations 0 and 4 to 7 equal those of kMeshVertex, so both programs can draw from the
// same mesh and instance layout; moving one means moving the other. The brackets apply the model
// matrix to the vertex first, which costs two matrix-by-vector products instead of a full matrix
// product per vertex. DrawCasters supplies u_lightViewProj without the bias that FitShadowBox puts
// into shadowMatrix_, because clip space runs from -1 to 1 and only lookups need 0 to 1: a depth
// of 0.2 here becomes 0.6 before the polygon offset. No swell is applied, as CollectCasters leaves
// water out.
inline constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 4) in vec4 i_model0;
layout(location = 5) in vec4 i_model1;
layout(location = 6) in vec4 i_model2;
layout(location = 7) in vec4 i_model3;
uniform mat4 u_lightViewProj;
void main() {
  mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
  gl_Position = u_lightViewProj * (model * vec4(a_position, 1.0));
}
)";

// Depth only: the shadow map has no colour target.
inline constexpr const char* kShadowFragment = R"(
void main() {}
)";

// A full-screen triangle; the view ray of each pixel gives the sky colour. The far-plane point
// is interpolated in homogeneous form (exact) so no pixel multiplies a matrix.
inline constexpr const char* kSkyVertex = R"(
uniform mat4 u_invViewProj;
out vec4 v_far;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  v_far = u_invViewProj * vec4(p, 1.0, 1.0);
  // On the far plane: drawn after the opaque objects, the sky only shades the pixels they left.
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The output is already a display colour, so it skips ToDisplay. Both gradients start from
// u_skyHorizon at height 0, so they join without a seam: an upward y of 0.25 is halfway to
// u_skyTop, and a downward 0.1 is halfway to u_ground, reached at 0.2. The max calls matter
// because sqrt of a negative is undefined and even powers would put a second glow opposite the
// sun. Facing the sun exactly, the glow weight is 0.43, then the disc replaces the sum with a
// fixed near-white. A u_sunCos of 1.00012 or more keeps disc at 0.
inline constexpr const char* kSkyFragment = R"(
in vec4 v_far;
uniform vec3 u_cameraPos;
uniform vec3 u_skyTop;      // display colours
uniform vec3 u_skyHorizon;
uniform vec3 u_ground;
uniform vec3 u_sunDir;      // towards the sun
uniform vec3 u_sunTint;     // display colour of the disc (black without a sun)
uniform float u_sunCos;     // cosine of the disc's angular radius (above 1 without a sun)
out vec4 o_color;
void main() {
  vec3 dir = normalize(v_far.xyz / v_far.w - u_cameraPos);
  float e = dir.y;
  // Above the horizon: towards the zenith colour along sqrt(elevation); below it, a short fade
  // to the ground colour. Both are cheap, so both are computed and mixed (no branch).
  vec3 up = mix(u_skyHorizon, u_skyTop, sqrt(max(e, 0.0)));
  vec3 down = mix(u_skyHorizon, u_ground, smoothstep(0.0, 0.2, -e));
  vec3 c = e >= 0.0 ? up : down;
  float s = max(dot(dir, u_sunDir), 0.0);
  float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4, s16 = s8 * s8;
  float glow = s16 * s16 * s16 * 0.35 + s4 * s2 * 0.08;  // s^48 halo and a wide s^6 haze
  float disc = smoothstep(u_sunCos - 0.00012, u_sunCos + 0.00006, s);
  c = mix(c + u_sunTint * glow, vec3(1.0, 0.98, 0.9), disc);
  o_color = vec4(c, 1.0);
}
)";

// Builds a quad that faces the camera: i_spin turns the corner, and half of i_posSize.w scales it,
// so size 2 puts corner (1, 1) one unit right and one up when unspun. v_corner stays unturned
// because the fragment shader uses just its length, which a turn would not change. Additive
// particles fade towards black, since adding the fog colour would brighten the scene behind them.
// Their fade is the plain fog amount while the others pass through ApplyFog's smooth curve: at an
// amount of 0.25 the first keeps 75 percent of its colour and the second mixes in about 16 percent
// fog.
inline constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec2 a_corner;     // -1 ... 1
layout(location = 1) in vec4 i_posSize;    // world position, size
layout(location = 2) in vec4 i_color;      // linear rgb (lighting baked in), alpha
layout(location = 3) in float i_spin;      // radians
uniform mat4 u_viewProj;
uniform vec3 u_cameraRight;
uniform vec3 u_cameraUp;
uniform int u_additive;
uniform vec3 u_cameraPos;
uniform vec3 u_fogColor;
uniform vec2 u_fog;  // see FogAmount
uniform float u_exposure;
out vec2 v_corner;
out vec4 v_color;  // display colour with fog applied, alpha
void main() {
  float c = cos(i_spin), s = sin(i_spin);
  vec2 r = vec2(a_corner.x * c - a_corner.y * s, a_corner.x * s + a_corner.y * c);
  vec3 world = i_posSize.xyz + (u_cameraRight * r.x + u_cameraUp * r.y) * (i_posSize.w * 0.5);
  v_corner = a_corner;
  // A particle has one colour, and fog barely changes across it: both are worked out per corner,
  // which leaves the many overlapping pixels of smoke only their soft edge to compute.
  vec3 display = ToDisplay(i_color.rgb, u_exposure);
  float dist = length(world - u_cameraPos);
  if (u_additive != 0) {
    v_color = vec4(display * (1.0 - FogAmount(u_fog, dist)), i_color.a);
  } else {
    v_color = vec4(ApplyFog(display, u_fogColor, u_fog, dist), i_color.a);
  }
  gl_Position = u_viewProj * vec4(world, 1.0);
}
)";

// The squared falloff is 1 up to 0.15 from the centre and 0 from 1 outwards, so the quad's
// corners, at length 1.41, add nothing and the particle looks round. Halfway, at 0.575, soft is
// 0.5 and then 0.25 once squared, which turns an incoming alpha of 0.8 into 0.2. Blend state has
// to follow u_additive: the plain branch writes colour without multiplying it by alpha, so it
// needs source alpha and one minus source alpha, and using (one, one) there would add the whole
// square.
inline constexpr const char* kParticleFragment = R"(
in vec2 v_corner;
in vec4 v_color;
uniform int u_additive;
out vec4 o_color;
void main() {
  float r = length(v_corner);
  float soft = 1.0 - smoothstep(0.15, 1.0, r);
  soft *= soft;
  float a = v_color.a * soft;
  // Additive blending is (one, one): the alpha goes into the colour.
  o_color = u_additive != 0 ? vec4(v_color.rgb * a, 1.0) : vec4(v_color.rgb, a);
}
)";

// Positions are in world space already: there is no model matrix, so a caller transforms its
// points beforehand. Location 1 holds a colour here but a normal in kMeshVertex, so a mesh's
// vertex array does not fit this program. The colour is interpolated between the two ends, and
// neither tone mapping nor fog touches it, so a component of 0.5 is written as 0.5 and lines keep
// their strength at any distance.
inline constexpr const char* kLineVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
uniform mat4 u_viewProj;
out vec4 v_color;
void main() {
  v_color = a_color;
  gl_Position = u_viewProj * vec4(a_position, 1.0);
}
)";

// Alpha goes out as given, so whether a line looks see-through depends on the blend state at the
// draw. Colours have to arrive as display values, unlike the linear instance colours kMeshVertex
// takes: a linear 0.25 would be passed as 0.5 under the gamma 2 used here.
inline constexpr const char* kLineFragment = R"(
in vec4 v_color;
out vec4 o_color;
void main() { o_color = v_color; }
)";

// Fast approximate anti-aliasing of the finished 3D frame (display colours), drawn as a
// full-screen triangle into the default framebuffer. The luma of the four direct neighbours
// (unfiltered reads, the cheapest kind on a software rasteriser) gives the direction along an
// edge, and the pixel is blended with samples along it: a near pair (a texel or so away) and a
// far pair. A blend that strays outside the neighbourhood's luma range (a thin feature, not an
// edge) falls back to the near one, and flat areas keep their pixel exactly.
// SCALED 0: the frame is the screen's size, so every pixel sits on a texel centre and the near
// pair, a bilinear blend within a texel of it, is made from the neighbours already read and
// one diagonal pair (unfiltered reads: a filtered one costs a software rasteriser about three
// of them). SCALED 1: the frame is smaller (RenderScale) and every sample is filtered, which
// scales it up as well.
inline constexpr const char* kFxaaVertex = R"(
out vec2 v_uv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  v_uv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// dir is the luma gradient turned a quarter, so it runs along the edge. With a white pixel to the
// north and black ones elsewhere, dir is (1, 0), reduce is 0.03125 and the scale of 32 is clamped
// to 8 texels; the near pair then reads 1 texel to each side (1.33 when SCALED) and the far pair
// 4. Contrast below an eighth of lMax, or below 1/32, returns the centre. At relies on the linear
// filter and edge clamping set in EnsureTargets, while Texel bypasses both, hence its clamped
// coordinates.
inline constexpr const char* kFxaaFragment = R"(
in vec2 v_uv;
uniform sampler2D u_scene;
uniform vec2 u_texel;  // 1 / frame size
uniform ivec2 u_last;  // the frame's last pixel (size - 1)
out vec4 o_color;
float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
vec3 At(vec2 uv) { return textureLod(u_scene, uv, 0.0).rgb; }
vec3 Texel(ivec2 p) { return texelFetch(u_scene, p, 0).rgb; }
void main() {
  // The frame may be smaller than the screen (RenderScale): its pixel under this one.
  ivec2 p = ivec2(v_uv / u_texel);
  // Reads past the frame's edge are undefined: the border pixels repeat.
  ivec2 hi = min(p + 1, u_last), lo = max(p - 1, ivec2(0));
  vec3 centre = Texel(p);
  vec3 cN = Texel(ivec2(p.x, hi.y)), cS = Texel(ivec2(p.x, lo.y));
  vec3 cE = Texel(ivec2(hi.x, p.y)), cW = Texel(ivec2(lo.x, p.y));
  float lM = Luma(centre);
  float lN = Luma(cN), lS = Luma(cS), lE = Luma(cE), lW = Luma(cW);
  float lMin = min(lM, min(min(lN, lS), min(lE, lW)));
  float lMax = max(lM, max(max(lN, lS), max(lE, lW)));
  vec2 dir = vec2(lN - lS, lW - lE);
  float reduce = max((lN + lS + lE + lW) * 0.03125, 1.0 / 128.0);
  float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
  dir = clamp(dir * scale, vec2(-8.0), vec2(8.0));  // texels
#if SCALED
  vec3 a = 0.5 * (At(v_uv - dir * (u_texel / 6.0)) + At(v_uv + dir * (u_texel / 6.0)));
#else
  // The mean of the bilinear samples at +d and -d (at most a texel out), written out over the
  // 3x3 neighbourhood: only the diagonal pair on d's side is not read yet.
  vec2 d = clamp(dir * (1.0 / 6.0), vec2(-1.0), vec2(1.0));
  vec2 w = abs(d);
  ivec2 s = ivec2(sign(d));
  vec3 diag = Texel(clamp(p + s, ivec2(0), u_last)) + Texel(clamp(p - s, ivec2(0), u_last));
  vec3 a = (1.0 - w.x) * (1.0 - w.y) * centre + 0.5 * w.x * (1.0 - w.y) * (cE + cW) +
           0.5 * (1.0 - w.x) * w.y * (cN + cS) + 0.5 * w.x * w.y * diag;
#endif
  vec3 b = a * 0.5 + 0.25 * (At(v_uv - dir * (u_texel * 0.5)) + At(v_uv + dir * (u_texel * 0.5)));
  float lB = Luma(b);
  vec3 c = (lB < lMin || lB > lMax) ? a : b;
  o_color = vec4((lMax - lMin) < max(1.0 / 32.0, lMax * 0.125) ? centre : c, 1.0);
}
)";

}  // namespace mb::detail::shaders
