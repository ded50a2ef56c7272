// Tinkerloom's phosphor shaders: the picture of shaders.fx, with an afterglow.
//
// Many programs erase a sprite and draw it again a moment later, so that a frame shown
// between the two lacks it and the sprite flickers. On a phosphor screen a pixel that goes
// dark keeps glowing for a moment, fading; here a pixel that is dark now (palette index 0)
// starts from the colour it showed at the previous presentation and moves most of the way
// to the dark colour: it fades over a few presentations (a lit pixel on a dark one is gone
// after four to eight of them) and is then exactly the dark colour. A lit pixel shows its
// palette colour at once, exactly as with shaders.fx, and so does a picture that stays.
//
// The picture is 256 x 192 palette indices (t0: each texel's red channel holds its index / 255),
// the palette has 256 colours (t1: entry k at (k + 0.5) / 256), and t2 holds the window as it
// was last presented, VIEW_W x VIEW_H texels: window pixel (x, y), counted from the top left,
// at texel (x, y), dark before the first presentation and after every resize. VIEW_W, VIEW_H
// and ASPECT (VIEW_W / VIEW_H) are defined by the program from the window's size each time
// the shaders are compiled.
//
// To use it, copy it into the folder Tinkerloom is started from under the name shaders.fx.

#ifndef ASPECT
#define ASPECT 1.333333
#endif
#ifndef VIEW_W
#define VIEW_W 640.0
#endif
#ifndef VIEW_H
#define VIEW_H 480.0
#endif

Texture2D frameImage : register(t0);
Texture1D framePalette : register(t1);
Texture2D presentedWindow : register(t2);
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

// How much of its distance from the dark colour a fading pixel keeps from one presentation to
// the next, and the step it loses besides, so that the fade ends instead of only thinning out.
static const float afterglow = 0.7;
static const float fadeStep = 3.0 / 255.0;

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
    if (index < 0.5) {
        // input.position holds this pixel's centre in the window; t2 has a texel per pixel.
        float2 here = input.position.xy / float2(VIEW_W, VIEW_H);
        float3 before = presentedWindow.Sample(pointSampler, here).rgb;
        // Each channel keeps part of its distance from the dark colour, less a step, and
        // never crosses it: a channel above the dark one comes down, one below it goes up.
        float3 glow = (before - colour.rgb) * afterglow;
        glow = max(glow - fadeStep, float3(0.0, 0.0, 0.0)) +
               min(glow + fadeStep, float3(0.0, 0.0, 0.0));
        colour = float4(colour.rgb + glow, colour.a);
    }
    return colour;
}
