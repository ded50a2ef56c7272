// verdict: accepted
// frac, step and ceil, which Tinkerloom supplies where the compiler lacks them, as HLSL defines them.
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

// Green where frac, step and ceil give what HLSL defines, red where one does not: the backends'
// tests read the picture's centre.
float4 ps_main(VertexOutput input) : SV_TARGET {
    // A window pixel's centre is its column + 0.5.
    float centre = input.position.x;
    bool right = frac(centre) == 0.5 && frac(-0.25) == 0.75 && frac(2.0) == 0.0;
    right = right && step(0.5, frac(centre)) == 1.0 && step(0.75, frac(centre)) == 0.0;
    right = right && dot(step(float2(0.5, 0.5), float2(0.7, 0.3)), float2(2.0, 1.0)) == 2.0;
    right = right && ceil(centre) == floor(centre) + 1.0 && ceil(-1.5) == -1.0 && ceil(3.0) == 3.0;
    float4 shown = float4(1.0, 0.0, 0.0, 1.0);
    if (right) {
        shown = float4(0.0, 1.0, 0.0, 1.0);
    }
    return shown;
}
