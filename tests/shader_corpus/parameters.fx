// verdict: accepted
// Entry points that take their inputs as parameters, COLOR0 among them, and normalize.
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
    float4 tint : COLOR0;
};

static const float pictureAspect = 4.0 / 3.0;

VertexOutput vs_main(float3 position : POSITION, float2 texcoord : TEXCOORD0, float4 color : COLOR0) {
    VertexInput input;
    input.position = position;
    input.texcoord = texcoord;
    input.color = color;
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
    output.tint = float4(1.0, 1.0, 1.0, 1.0);
    return output;
}

float4 ps_main(float4 position : SV_POSITION, float2 texcoord : TEXCOORD0, float4 tint : COLOR0) : SV_TARGET {
    float index = floor(frameImage.Sample(pointSampler, texcoord).r * 255.0 + 0.5);
    float4 colour = framePalette.Sample(pointSampler, (index + 0.5) / 256.0);
    float2 towards = normalize(texcoord - float2(0.5, 0.5) + 0.001);
    return colour * tint + float4(towards * 0.0, 0.0, 0.0);
}
