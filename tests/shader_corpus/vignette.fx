// verdict: accepted
// length, clamp, pow, min, max and if / else: darker towards the corners.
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

float4 ps_main(VertexOutput input) : SV_TARGET {
    float index = floor(frameImage.Sample(pointSampler, input.texcoord).r * 255.0 + 0.5);
    float4 colour = framePalette.Sample(pointSampler, (index + 0.5) / 256.0);
    float2 fromCentre = input.texcoord - float2(0.5, 0.5);
    float distanceOut = length(fromCentre) * 1.4142;
    float shade = 1.0;
    if (distanceOut > 0.6) {
        shade = 1.0 - pow(clamp((distanceOut - 0.6) / 0.4, 0.0, 1.0), 2.0);
    } else if (distanceOut < 0.1) {
        shade = 1.05;
    } else {
        shade = max(min(shade, 1.0), 0.0);
    }
    return float4(colour.rgb * shade, colour.a);
}
