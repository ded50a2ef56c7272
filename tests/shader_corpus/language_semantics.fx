// verdict: accepted
// What every construct the check accepts computes, painted green where it is right.
#ifndef ASPECT
#define ASPECT 1.333333
#endif

Texture2D frameImage : register(t0);
Texture1D framePalette : register(t1);
SamplerState pointSampler : register(s0);

struct VertexInput {
    float3 position : POSITION;
    float2 texcoord : TEXCOORD0;
    float4 color : COLOR0;
};

struct VertexOutput {
    float4 position : SV_POSITION;
    float2 texcoord : TEXCOORD0;
};

static const float pictureAspect = 4.0 / 3.0;

VertexOutput vs_main(VertexInput input) {
    // A window wider than 4:3 gets bars left and right, a taller one above and below.
    float2 scale = float2(1.0, 1.0);
    if (ASPECT > pictureAspect) {
        scale.x = pictureAspect / ASPECT;
    } else {
        scale.y = ASPECT / pictureAspect;
    }
    VertexOutput output;
    output.position = float4(input.position.xy * scale, input.position.z, 1.0);
    output.texcoord = input.texcoord;
    return output;
}

static const int three = 3;
static const float2 halves = float2(0.5, 0.5);
#define EIGHT 8.0

// Green where every construct the check accepts computes what HLSL defines, red where one does
// not: the backends' tests read the picture's centre.
float4 ps_main(VertexOutput input) : SV_TARGET {
    // A window pixel's centre is its column + 0.5, never 0: a value no compiler can fold.
    float column = floor(input.position.x);
    float zero = column * 0.0;
    bool right = true;

    // Integers: %, / that rounds towards zero, casts both ways.
    int seven = 7 + (int)zero;
    right = right && seven % three == 1 && seven / 2 == 3 && (int)(2.75 + zero) == 2;
    right = right && (float)seven == 7.0;

    // Swizzles read and written, compound assignment on vectors.
    float3 v = float3(zero, zero, zero);
    v.zx = float2(1.0, 2.0);
    v.y += 3.0;
    v *= 2.0;
    right = right && v.x == 4.0 && v.y == 6.0 && v.z == 2.0 && v.bgr.r == 2.0;
    float4 w = float4(v.xy, halves);
    right = right && w.w == 0.5 && w.g == 6.0;

    // A longer vector cut to a shorter, one value filling a vector.
    float2 cut = w;
    float3 filled = 0.25 + zero;
    right = right && cut.y == 6.0 && filled.z == 0.25;

    // &&, ||, ! and comparisons.
    bool yes = column >= 0.0;
    bool no = !yes;
    right = right && (no || yes) && !(no && yes) && (1.0 != 2.0) && (2.0 > 1.0) && (1 < 2);

    // const locals, several names in one declaration, %=, prefix and postfix ++ and --.
    const float two = 2.0;
    int n = 5 + (int)zero, m = 1;
    n %= 3;
    n++;
    --n;
    ++n;
    m--;
    right = right && n == 3 && m == 0 && two * 2.0 == 4.0;

    // -=, /=, unary minus on a vector, comparisons of vectors kept as bool vectors.
    float2 d = -float2(1.0, 2.0) + zero;
    d /= 2.0;
    d -= 0.5;
    bool2 above = float2(1.0, zero) > float2(0.5, 0.5);
    right = right && d.x == -1.0 && d.y == -1.5 && above.x && !above.y;

    // if / else if / else.
    float chosen = 0.0;
    if (zero > 1.0) {
        chosen = 1.0;
    } else if (zero < -1.0) {
        chosen = 2.0;
    } else {
        chosen = 3.0;
    }
    right = right && chosen == 3.0;

    // The intrinsics.
    right = right && abs(-2.0 + zero) == 2.0 && clamp(5.0 + zero, 0.0, 1.0) == 1.0;
    right = right && dot(float2(1.0, 2.0), float2(3.0, 4.0)) == 11.0;
    right = right && floor(-1.5 + zero) == -2.0 && length(float2(3.0, 4.0) + zero) == 5.0;
    right = right && lerp(2.0, 4.0, 0.25 + zero) == 2.5 && max(1.0, 2.0 + zero) == 2.0;
    right = right && min(1.0, 2.0 + zero) == 1.0 && pow(2.0 + zero, 3.0) == EIGHT;
    right = right && round(1.25 + zero) == 1.0 && saturate(-1.0 + zero) == 0.0;
    right = right && abs(length(normalize(float2(3.0, 4.0) + zero)) - 1.0) < 0.001;

    float4 shown = float4(1.0, 0.0, 0.0, 1.0);
    if (right) {
        shown = float4(0.0, 1.0, 0.0, 1.0);
    }
    return shown;
}
