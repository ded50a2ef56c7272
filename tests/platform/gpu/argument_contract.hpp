// The argument contract: what every graphics backend refuses alike. The interface checks these
// arguments before a backend sees them (platform/gpu/graphics_api.hpp), so the checks are
// proven here once, on every backend through the picture contract's adaptors: a refused call
// gives its status and leaves its out reference as it was, and a call on a context that is not
// the device's, or on a slot the layer does not have, changes nothing that is shown. What the
// interface checks a texture against, whether it is a back buffer and whether it is mapped, is
// each backend's GpuTexture.
//
// A backend's test program includes this file beside picture_contract.hpp and instantiates the
// suite with the same adaptor.
#pragma once

#include "picture_contract.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace tinkerloom::test::contract {

// An object no backend made.
struct ForeignObject final : platform::GpuObject {};

// The kind exists only in the reference's type, so one object type can stand for a device, a
// texture or a context. The reference is not empty, so a check for emptiness alone does not catch
// it.
template <class Kind>
platform::GpuRef<Kind> foreignRef() {
    return platform::GpuRef<Kind>(std::make_unique<ForeignObject>());
}

// The defaults describe a call that was not refused, so an outcome left unfilled fails both
// expectations of the test.
struct Refusal {
    platform::GpuStatus status = platform::gpuOk;
    bool outLeftAlone = false;
};

// Calls `make` with an out reference that already holds an object, and says whether the call
// left it there.
template <class Kind, class Make>
Refusal refusal(Make make) {
    // Starting from a held object shows both ways of touching the reference: storing a new object
    // in it and emptying it. Had it started empty, a call that cleared it would look the same as
    // one that left it alone.
    platform::GpuRef<Kind> out = foreignRef<Kind>();
    const platform::GpuObject* before = out.get();
    const platform::GpuStatus status = make(out);
    return {status, out.get() == before};
}

// One row of the table: the text names the case in a failure, and the call does its work only when
// the test runs it. A row that expects another status than gpuInvalidArgument gives it as its last
// member.
struct RefusedCall {
    const char* what;
    std::function<Refusal(platform::GraphicsApi&, Renderer&)> call;
    platform::GpuStatus expected = platform::gpuInvalidArgument;
};

// Builds the rows without calling the graphics interface. The calls run later, in table order and
// on one renderer, so a row that changes the renderer's state must put it back before it returns.
inline std::vector<RefusedCall> refusedCalls() {
    using namespace platform;
    // The rows that use these locals capture them by copy, because they run after this function
    // has returned. A capture by reference in the outer lambda would dangle; the inner lambdas may
    // use one, as they run at once inside refusal.
    const std::byte data[16]{};
    // The texture rows start from this description and change only the members they are about, so
    // the refusal can be traced to that change.
    const TextureDescription image{TextureDimension::twoD, 256, 192,
                                   PixelFormat::blue8Green8Red8Alpha8};
    // Takes the description by value, so a change made for one row does not reach the next.
    auto texture = [](TextureDescription description, auto change) {
        change(description);
        return description;
    };
    return {
        {"a buffer from an empty device",
         [=](GraphicsApi& api, Renderer&) {
             // The size and the data agree at 16 bytes, which leaves the empty device as the only
             // thing to refuse.
             return refusal<BufferKind>(
                 [&](BufferRef& out) { return api.createBuffer({}, {16}, data, out); });
         }},
        {"a buffer from a device no backend made",
         [=](GraphicsApi& api, Renderer&) {
             return refusal<BufferKind>([&](BufferRef& out) {
                 return api.createBuffer(foreignRef<DeviceKind>(), {16}, data, out);
             });
         }},
        {"a buffer of no bytes",
         [=](GraphicsApi& api, Renderer& renderer) {
             // No bytes are asked for and none are given, so the data is not short; the size of
             // zero is itself what must be refused.
             return refusal<BufferKind>(
                 [&](BufferRef& out) { return api.createBuffer(renderer.device, {0}, {}, out); });
         }},
        {"a buffer whose initial data is short",
         [=](GraphicsApi& api, Renderer& renderer) {
             // Asks for 17 bytes with 16 given, the smallest shortfall there can be.
             return refusal<BufferKind>([&](BufferRef& out) {
                 return api.createBuffer(renderer.device, {17}, data, out);
             });
         }},
        {"a texture no texels wide",
         [=](GraphicsApi& api, Renderer& renderer) {
             return refusal<TextureKind>([&](TextureRef& out) {
                 return api.createTexture(renderer.device,
                                          texture(image, [](auto& d) { d.width = 0; }), out);
             });
         }},
        {"a texture no texels high",
         [=](GraphicsApi& api, Renderer& renderer) {
             return refusal<TextureKind>([&](TextureRef& out) {
                 return api.createTexture(renderer.device,
                                          texture(image, [](auto& d) { d.height = 0; }), out);
             });
         }},
        {"a one-dimensional texture of two rows",
         [=](GraphicsApi& api, Renderer& renderer) {
             return refusal<TextureKind>([&](TextureRef& out) {
                 return api.createTexture(renderer.device,
                                          texture(image,
                                                  [](auto& d) {
                                                      d.dimension = TextureDimension::oneD;
                                                      // Two is the first height that a one-dimensional
                                                      // texture may not have; the width stays 256.
                                                      d.height = 2;
                                                  }),
                                          out);
             });
         }},
        {"a one-dimensional copy target",
         [=](GraphicsApi& api, Renderer& renderer) {
             return refusal<TextureKind>([&](TextureRef& out) {
                 return api.createTexture(renderer.device,
                                          texture(image,
                                                  [](auto& d) {
                                                      d.dimension = TextureDimension::oneD;
                                                      // The height is set to 1 so that the shape is right
                                                      // for one dimension and the copy target flag is what
                                                      // gets refused.
                                                      d.height = 1;
                                                      d.copyTarget = true;
                                                  }),
                                          out);
             });
         }},
        {"a texture of an unknown format",
         [=](GraphicsApi& api, Renderer& renderer) {
             return refusal<TextureKind>([&](TextureRef& out) {
                 return api.createTexture(
                     renderer.device,
                     texture(image, [](auto& d) { d.format = PixelFormat::unknown; }), out);
             });
         }},
        {"a blend state from a device no backend made",
         [](GraphicsApi& api, Renderer&) {
             // This row uses a foreign device and the sampler row below an empty one, so both
             // kinds of wrong device are also tried outside createBuffer.
             return refusal<BlendStateKind>([&](BlendStateRef& out) {
                 return api.createBlendState(foreignRef<DeviceKind>(),
                                             BlendDescription::sourceAlphaOver, out);
             });
         }},
        {"a sampler from an empty device",
         [](GraphicsApi& api, Renderer&) {
             return refusal<SamplerStateKind>([&](SamplerStateRef& out) {
                 return api.createSamplerState({}, SamplerDescription::pointClamped, out);
             });
         }},
        {"a render target on no back buffer",
         [](GraphicsApi& api, Renderer& renderer) {
             return refusal<RenderTargetKind>([&](RenderTargetRef& out) {
                 return api.createRenderTargetView(renderer.device, {}, out);
             });
         }},
        {"a render target on a texture that is not a back buffer",
         [](GraphicsApi& api, Renderer& renderer) {
             // The texture is a real one of this device, unlike the empty one in the row above,
             // and the answer differs too: gpuUnsupported instead of gpuInvalidArgument.
             return refusal<RenderTargetKind>([&](RenderTargetRef& out) {
                 return api.createRenderTargetView(renderer.device, renderer.imageTexture, out);
             });
         },
         gpuUnsupported},
        {"a view of a back buffer",
         [](GraphicsApi& api, Renderer& renderer) {
             // The back buffer is fetched before refusal is called, so its own status is checked
             // apart from the refused one.
             TextureRef backBuffer;
             EXPECT_EQ(api.getBackBuffer(renderer.swapChain, backBuffer), gpuOk);
             return refusal<ShaderResourceViewKind>([&](ShaderResourceViewRef& out) {
                 return api.createShaderResourceView(
                     renderer.device, backBuffer,
                     {PixelFormat::red8Green8Blue8Alpha8, TextureDimension::twoD}, out);
             });
         }},
        {"a view in another dimension than its texture's",
         [](GraphicsApi& api, Renderer& renderer) {
             // Only the dimension is wrong here, and in the next row only the format: the image
             // texture is two-dimensional and blue8Green8Red8Alpha8.
             return refusal<ShaderResourceViewKind>([&](ShaderResourceViewRef& out) {
                 return api.createShaderResourceView(
                     renderer.device, renderer.imageTexture,
                     {PixelFormat::blue8Green8Red8Alpha8, TextureDimension::oneD}, out);
             });
         }},
        {"a view in another format than its texture's",
         [](GraphicsApi& api, Renderer& renderer) {
             return refusal<ShaderResourceViewKind>([&](ShaderResourceViewRef& out) {
                 return api.createShaderResourceView(
                     renderer.device, renderer.imageTexture,
                     {PixelFormat::red8Green8Blue8Alpha8, TextureDimension::twoD}, out);
             });
         }},
        {"a view of a texture no backend made",
         [](GraphicsApi& api, Renderer& renderer) {
             return refusal<ShaderResourceViewKind>([&](ShaderResourceViewRef& out) {
                 return api.createShaderResourceView(
                     renderer.device, foreignRef<TextureKind>(),
                     {PixelFormat::blue8Green8Red8Alpha8, TextureDimension::twoD}, out);
             });
         }},
        {"a vertex shader from no code",
         [](GraphicsApi& api, Renderer& renderer) {
             return refusal<VertexShaderKind>([&](VertexShaderRef& out) {
                 return api.createVertexShader(renderer.device, {}, out);
             });
         }},
        {"a pixel shader from no code",
         [](GraphicsApi& api, Renderer& renderer) {
             return refusal<PixelShaderKind>([&](PixelShaderRef& out) {
                 return api.createPixelShader(renderer.device, {}, out);
             });
         }},
        {"an input layout with an element without a semantic name",
         [](GraphicsApi& api, Renderer& renderer) {
             // The first element is well formed and the second has no name, so a check that
             // stopped at the first element would let this through. The shader code is the
             // renderer's own, so it is not the cause.
             const VertexElement elements[] = {{"POSITION", 0, VertexFormat::float3, 0},
                                               {"", 0, VertexFormat::float2}};
             return refusal<InputLayoutKind>([&](InputLayoutRef& out) {
                 return api.createInputLayout(renderer.device, elements,
                                              api.shaderCode(renderer.vertexShaderCode), out);
             });
         }},
        {"the back buffer of a swap chain no backend made",
         [](GraphicsApi& api, Renderer&) {
             return refusal<TextureKind>([&](TextureRef& out) {
                 return api.getBackBuffer(foreignRef<SwapChainKind>(), out);
             });
         }},
        {"a device on no window",
         [](GraphicsApi& api, Renderer&) {
             // The call has three out references. The context is the one that refusal watches; the
             // swap chain and the device are there because the call needs somewhere to put them.
             SwapChainRef swapChain;
             DeviceRef device;
             return refusal<ContextKind>([&](ContextRef& out) {
                 return api.createDeviceAndSwapChain({}, {}, swapChain, device, out);
             });
         },
         gpuNoWindow},
        {"a mapping on a context no backend made",
         [](GraphicsApi& api, Renderer& renderer) {
             // The mapping is a plain struct and not a GpuRef, so the refusal helper does not fit.
             // Left alone here means that the data pointer is still null and the row pitch still
             // 0.
             MappedTexture mapping;
             const GpuStatus status =
                 api.mapDiscard(foreignRef<ContextKind>(), renderer.imageTexture, mapping);
             return Refusal{status, mapping.data == nullptr && mapping.rowPitch == 0};
         }},
        {"a mapping of a back buffer",
         [](GraphicsApi& api, Renderer& renderer) {
             TextureRef backBuffer;
             EXPECT_EQ(api.getBackBuffer(renderer.swapChain, backBuffer), gpuOk);
             MappedTexture mapping;
             const GpuStatus status = api.mapDiscard(renderer.context, backBuffer, mapping);
             return Refusal{status, mapping.data == nullptr && mapping.rowPitch == 0};
         },
         gpuNotMappable},
        {"a second mapping before the unmap",
         [](GraphicsApi& api, Renderer& renderer) {
             MappedTexture first;
             // The first mapping has to succeed, or the second would not be a second one and
             // gpuAlreadyMapped would not be the right answer.
             EXPECT_EQ(api.mapDiscard(renderer.context, renderer.imageTexture, first), gpuOk);
             MappedTexture second;
             const GpuStatus status =
                 api.mapDiscard(renderer.context, renderer.imageTexture, second);
             // Ends the first mapping once the status is taken. Without it the image texture would
             // stay mapped for the rows and drawing that follow on the same renderer.
             api.unmap(renderer.context, renderer.imageTexture);
             return Refusal{status, second.data == nullptr && second.rowPitch == 0};
         },
         gpuAlreadyMapped},
        {"a presentation on an empty swap chain",
         [](GraphicsApi& api, Renderer&) {
             // Presenting has no out reference, so that half of the outcome is simply true and the
             // status alone decides. The copy rows below do the same.
             return Refusal{api.present({}, 0), true};
         }},
        {"a mapping of a copy target",
         [](GraphicsApi& api, Renderer& renderer) {
             MappedTexture mapping;
             const GpuStatus status =
                 api.mapDiscard(renderer.context, renderer.presentedCopies[0], mapping);
             return Refusal{status, mapping.data == nullptr && mapping.rowPitch == 0};
         },
         gpuNotMappable},
        {"a copy on a context no backend made",
         [](GraphicsApi& api, Renderer& renderer) {
             return Refusal{api.copyBackBuffer(foreignRef<ContextKind>(), renderer.backBuffer,
                                               renderer.presentedCopies[0]),
                            true};
         }},
        {"a copy into a texture that is no copy target",
         [](GraphicsApi& api, Renderer& renderer) {
             return Refusal{
                 api.copyBackBuffer(renderer.context, renderer.backBuffer, renderer.imageTexture),
                 true};
         }},
        {"a copy from a texture that is no back buffer",
         [](GraphicsApi& api, Renderer& renderer) {
             // The target is a proper copy target and a different texture from the source, so
             // neither the target nor a copy onto itself explains the refusal.
             return Refusal{api.copyBackBuffer(renderer.context, renderer.presentedCopies[1],
                                               renderer.presentedCopies[0]),
                            true};
         }},
        {"a copy into a copy target of another size",
         [](GraphicsApi& api, Renderer& renderer) {
             // A copy target of 16 by 16, made with the copy flag set, so that its size is what
             // the copy is refused for. Its creation is checked first, since an empty target would
             // be refused for another reason.
             TextureRef smaller;
             EXPECT_EQ(api.createTexture(renderer.device,
                                         {TextureDimension::twoD, 16, 16,
                                          PixelFormat::red8Green8Blue8Alpha8, true},
                                         smaller),
                       gpuOk);
             return Refusal{api.copyBackBuffer(renderer.context, renderer.backBuffer, smaller),
                            true};
         }},
        {"a copy into an empty texture",
         [](GraphicsApi& api, Renderer& renderer) {
             return Refusal{api.copyBackBuffer(renderer.context, renderer.backBuffer, {}), true};
         }},
    };
}

// Takes the backend, the renderer and show() from PictureContract. The base depends on the
// template parameter, so the tests must reach these members through this->.
template <class Backend>
class ArgumentContract : public PictureContract<Backend> {};

TYPED_TEST_SUITE_P(ArgumentContract);

// Runs every row on the one renderer of this test and goes on after a failure, so one run lists
// all the arguments that a backend treats differently.
TYPED_TEST_P(ArgumentContract, EveryBackendRefusesTheSameArgumentsAndFillsNothing) {
    platform::GraphicsApi& api = this->backend.api();
    for (const RefusedCall& refused : refusedCalls()) {
        SCOPED_TRACE(refused.what);
        const Refusal outcome = refused.call(api, *this->renderer);
        EXPECT_EQ(outcome.status, refused.expected) << platform::describeGpuStatus(outcome.status);
        EXPECT_TRUE(outcome.outLeftAlone);
    }
    // The rectangle starts with four different values other than zero, so an empty window that
    // cleared it or filled it in would show: right must still be 3 after the call returns false.
    platform::ClientRect rect{1, 2, 3, 4};
    EXPECT_FALSE(api.getClientRect({}, rect));
    EXPECT_EQ(rect.right, 3);
    // shaderCode gives back no status, so an empty result is its way of refusing, for an empty
    // reference and a foreign one alike.
    EXPECT_TRUE(api.shaderCode({}).empty());
    EXPECT_TRUE(api.shaderCode(foreignRef<platform::ShaderCodeKind>()).empty());
}

TYPED_TEST_P(ArgumentContract, WorkOnAContextNoBackendMadeOrOnASlotPastTheLastChangesNothing) {
    platform::GraphicsApi& api = this->backend.api();
    Renderer& made = *this->renderer;
    // Lights one pixel before the stray calls, so the picture at the end has a known lit texel and
    // a known dark one to compare.
    putImagePixel(made.frame, 128, 96, 1);
    const platform::ContextRef foreign = foreignRef<platform::ContextKind>();
    const platform::ContextRef none;
    // Both wrong contexts go through the same calls: one holds an object that is not the device's,
    // the other holds nothing.
    for (const platform::ContextRef* context : {&foreign, &none}) {
        // Most of these calls pass empty objects. A backend that ignored the context and used its
        // own would drop its shaders, texture or buffer here, which the picture may then show.
        api.setRenderTarget(*context, {});
        api.setViewport(*context, {});
        api.setBlendState(*context, {});
        api.setPixelShaderResource(*context, 0, {});
        api.setPixelShaderSampler(*context, 0, {});
        api.setVertexShader(*context, {});
        api.setPixelShader(*context, {});
        api.setInputLayout(*context, {});
        api.setVertexBuffer(*context, 0, {}, 0, 0);
        api.setPrimitiveTopology(*context, platform::PrimitiveTopology::triangleList);
        api.unmap(*context, made.imageTexture);
        // This call names the renderer's real target and a plain red, so that only the context is
        // wrong.
        api.clearRenderTarget(*context, made.renderTarget, {1.0f, 0.0f, 0.0f, 1.0f});
        api.draw(*context, 3, 0);
        EXPECT_EQ(api.copyBackBuffer(*context, made.backBuffer, made.presentedCopies[0]),
                  platform::gpuInvalidArgument);
    }
    // Slots the layer does not have, on the device's own context.
    api.setPixelShaderResource(made.context, platform::pixelShaderSlotCount,
                               foreignRef<platform::ShaderResourceViewKind>());
    // Slots count from 0, so the slot count itself is the first number past the last slot. The
    // object is foreign as well, so binding it in place of the real sampler would do harm.
    api.setPixelShaderSampler(made.context, platform::pixelShaderSlotCount,
                              foreignRef<platform::SamplerStateKind>());
    // The layer has vertex buffer slot 0 only, which makes 1 the first slot to be ignored.
    api.setVertexBuffer(made.context, 1, foreignRef<platform::BufferKind>(), 4, 0);

    // The picture is drawn after all the stray calls, so whatever they changed in the state would
    // have its effect here.
    const Picture shown = this->show();
    EXPECT_EQ(rgbText(colourAtTexel(shown, 128, 96)), rgbText(pixelOnColour));
    // The dark texel is needed beside the lit one: a picture filled with the lit colour would pass
    // the check above.
    EXPECT_EQ(rgbText(colourAtTexel(shown, 10, 10)), rgbText(pixelOffColour));
}

// A new TYPED_TEST_P in this suite must be added to this list by name; googletest stops with an
// error for one that is defined but not listed.
REGISTER_TYPED_TEST_SUITE_P(ArgumentContract, EveryBackendRefusesTheSameArgumentsAndFillsNothing,
                            WorkOnAContextNoBackendMadeOrOnASlotPastTheLastChangesNothing);

} // namespace tinkerloom::test::contract
