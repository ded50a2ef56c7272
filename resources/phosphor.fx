// Tinkerloom's phosphor shaders: the picture of shaders.fx, with an afterglow.
//
// Many programs erase a sprite and draw it again a moment later, so that a frame shown
// between the two lacks it and the sprite flickers. On a phosphor screen a pixel that goes
// dark keeps glowing for a moment; here a pixel that is dark now (palette index 0) but was lit
// at the previous presentation shows halfway between its lit colour and the dark one, and is
// dark at the presentation after that, unless it is lit again. Every other pixel shows its
// palette colour exactly as with shaders.fx.
//
// The picture is 256 x 192 palette indices (t0: each texel's red channel holds its index / 255),
// the palette has 256 colours (t1: entry k at (k + 0.5) / 256), and t2 holds the picture of the
// previous presentation, in t0's form. VIEW_W, VIEW_H and ASPECT (VIEW_W / VIEW_H) are defined
// by the program from the window's size each time the shaders are compiled.
//
// To use it, copy it into the folder Tinkerloom is started from under the name shaders.fx.

#ifndef ASPECT
#define ASPECT 1.333333
#endif

Texture2D frameImage : register(t0);
Texture1D framePalette : register(t1);
Texture2D previousImage : register(t2);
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

// How much of its lit colour a pixel keeps for one presentation after it goes dark.
static const float afterglow = 0.5;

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
    float previous = floor(previousImage.Sample(pointSampler, input.texcoord).r * 255.0 + 0.5);
    float4 colour = framePalette.Sample(pointSampler, (index + 0.5) / 256.0);
    // Dark now, lit before: the lit colour, fading towards the dark one.
    if (index < 0.5) {
        if (previous > 0.5) {
            float4 lit = framePalette.Sample(pointSampler, (previous + 0.5) / 256.0);
            colour = colour + (lit - colour) * afterglow;
        }
    }
    return colour;
}
