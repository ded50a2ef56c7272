// verdict: shaders.fx:7: t5 holds nothing: t0 is the picture, t1 the palette, t2 the window as last presented
// The picture on a slot that holds nothing.
#ifndef ASPECT
#define ASPECT 1.333333
#endif

Texture2D frameImage : register(t5);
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
    return framePalette.Sample(pointSampler, (index + 0.5) / 256.0);
}
