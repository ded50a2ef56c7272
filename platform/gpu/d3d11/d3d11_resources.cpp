// What the device makes to draw with and into: views, buffers, textures and states; and the
// mapping of a texture for writing, and the copy of the back buffer, on the immediate context.
#include "d3d11_formats.hpp"
#include "d3d11_objects.hpp"
#include "platform/gpu/d3d11/d3d11_graphics_api.hpp"

#include <windows.h>
#include <d3d11.h>
#include <utility>
#include <vector>

namespace tinkerloom::platform {

using namespace d3d11;

// Makes Direct3D 11 objects and wraps them as references of the layer. Each creation borrows the
// device through interfaceOf, fills a Direct3D description, receives the object in a local ComPtr
// and moves it into the out parameter only on S_OK. On any other result the HRESULT is returned as
// the status and the out parameter keeps its old value. The device, context and texture references
// must not be empty, since they are used without a check. Writing a texture takes doMapDiscard,
// then the writes, then doUnmap, all on one context.
GpuStatus Direct3d11GraphicsApi::doCreateRenderTargetView(const DeviceRef& device,
                                                          const TextureRef& backBuffer,
                                                          RenderTargetRef& renderTarget) {
    ID3D11Device* madeBy = interfaceOf<ID3D11Device>(device);
    ID3D11Resource* buffer = resourceOf(backBuffer);
    ComPtr<ID3D11RenderTargetView> view;
    // A null description makes the view take the resource's own format and its first mip level.
    const HRESULT result = madeBy->CreateRenderTargetView(buffer, nullptr, view.GetAddressOf());
    if (result != S_OK) {
        return static_cast<GpuStatus>(result);
    }
    renderTarget = makeRef<RenderTargetKind>(std::move(view));
    return gpuOk;
}

// Makes a vertex buffer that the CPU may rewrite: dynamic usage is only accepted together with CPU
// write access. Without initial data the contents are undefined until written.
GpuStatus Direct3d11GraphicsApi::doCreateBuffer(const DeviceRef& device,
                                                const BufferDescription& description,
                                                std::span<const std::byte> initialData,
                                                BufferRef& buffer) {
    ID3D11Device* madeBy = interfaceOf<ID3D11Device>(device);
    D3D11_BUFFER_DESC bufferDescription{};
    bufferDescription.ByteWidth = description.byteWidth;
    bufferDescription.Usage = D3D11_USAGE_DYNAMIC;
    bufferDescription.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    bufferDescription.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    D3D11_SUBRESOURCE_DATA data{};
    // The structure carries no size for a buffer, and CreateBuffer reads ByteWidth bytes from this
    // pointer. Initial data that is not empty must therefore hold at least description.byteWidth
    // bytes.
    data.pSysMem = initialData.data();
    ComPtr<ID3D11Buffer> made;
    const HRESULT result = madeBy->CreateBuffer(
        &bufferDescription, initialData.empty() ? nullptr : &data, made.GetAddressOf());
    if (result != S_OK) {
        return static_cast<GpuStatus>(result);
    }
    buffer = makeRef<BufferKind>(std::move(made));
    return gpuOk;
}

// Direct3D may answer an equal description with the state object it already has, so two references
// of the layer can share one COM object, each with its own count on it.
GpuStatus Direct3d11GraphicsApi::doCreateBlendState(const DeviceRef& device,
                                                    BlendDescription description,
                                                    BlendStateRef& blendState) {
    ID3D11Device* madeBy = interfaceOf<ID3D11Device>(device);
    const D3D11_BLEND_DESC blend = d3dBlend(description);
    ComPtr<ID3D11BlendState> made;
    const HRESULT result = madeBy->CreateBlendState(&blend, made.GetAddressOf());
    if (result != S_OK) {
        return static_cast<GpuStatus>(result);
    }
    blendState = makeRef<BlendStateKind>(std::move(made));
    return gpuOk;
}

// The dimension picks the Direct3D call, and for two dimensions copyTarget picks the usage: a copy
// target has no CPU access and cannot be mapped, any other texture is dynamic and is filled
// through doMapDiscard. A one-dimensional texture is dynamic whatever copyTarget says, and its
// height is not read.
GpuStatus Direct3d11GraphicsApi::doCreateTexture(const DeviceRef& device,
                                                 const TextureDescription& description,
                                                 TextureRef& texture) {
    ID3D11Device* madeBy = interfaceOf<ID3D11Device>(device);
    HRESULT result = S_OK;
    // Both dimensions are held as a resource: views and mapping take either.
    ComPtr<ID3D11Resource> made;
    if (description.dimension == TextureDimension::oneD) {
        D3D11_TEXTURE1D_DESC oneD{};
        oneD.Width = description.width;
        // Zero would ask for a full mip chain, which a dynamic texture may not have. With one
        // level and one array slice, subresource 0, the one doMapDiscard maps, is the whole
        // texture.
        oneD.MipLevels = 1;
        oneD.ArraySize = 1;
        oneD.Format = dxgiFormat(description.format);
        oneD.Usage = D3D11_USAGE_DYNAMIC;
        oneD.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        oneD.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
        ComPtr<ID3D11Texture1D> madeOneD;
        result = madeBy->CreateTexture1D(&oneD, nullptr, madeOneD.GetAddressOf());
        // Moving hands the reference over without a new count. After a failed call this moves a
        // null pointer, and the shared check below returns before it is used.
        made = std::move(madeOneD);
    } else {
        D3D11_TEXTURE2D_DESC twoD{};
        twoD.Width = description.width;
        twoD.Height = description.height;
        twoD.MipLevels = 1;
        twoD.ArraySize = 1;
        twoD.Format = dxgiFormat(description.format);
        // The zeroed description would leave a sample count of 0, which CreateTexture2D refuses.
        twoD.SampleDesc.Count = 1;
        twoD.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        // A dynamic texture cannot receive copies: a copy target lives on the device alone and
        // starts from zeros.
        std::vector<std::byte> zeros;
        D3D11_SUBRESOURCE_DATA initial{};
        if (description.copyTarget) {
            twoD.Usage = D3D11_USAGE_DEFAULT;
            // Widened before multiplying, so the product is not cut to 32 bits. For 256 by 128
            // texels of 4 bytes, a row is 1024 bytes and the zeros take 131072.
            const std::size_t rowBytes =
                static_cast<std::size_t>(description.width) * bytesPerTexel(description.format);
            zeros.assign(rowBytes * description.height, std::byte{0});
            // The pointer borrows from the vector, which is declared outside this branch so that
            // it lives until CreateTexture2D has read it.
            initial.pSysMem = zeros.data();
            initial.SysMemPitch = static_cast<UINT>(rowBytes);
        } else {
            twoD.Usage = D3D11_USAGE_DYNAMIC;
            twoD.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
        }
        ComPtr<ID3D11Texture2D> madeTwoD;
        result = madeBy->CreateTexture2D(&twoD, description.copyTarget ? &initial : nullptr,
                                         madeTwoD.GetAddressOf());
        made = std::move(madeTwoD);
    }
    if (result != S_OK) {
        return static_cast<GpuStatus>(result);
    }
    // The description is kept with the texture; false marks it as not being a back buffer.
    texture = makeTextureRef(std::move(made), description, false);
    return gpuOk;
}

// The format and dimension come from the view's description, not from the texture. They must suit
// the resource, or Direct3D refuses the view.
GpuStatus Direct3d11GraphicsApi::doCreateShaderResourceView(
    const DeviceRef& device, const TextureRef& texture,
    const ShaderResourceViewDescription& description, ShaderResourceViewRef& view) {
    ID3D11Device* madeBy = interfaceOf<ID3D11Device>(device);
    ID3D11Resource* resource = resourceOf(texture);
    D3D11_SHADER_RESOURCE_VIEW_DESC viewDescription{};
    viewDescription.Format = dxgiFormat(description.format);
    if (description.dimension == TextureDimension::oneD) {
        viewDescription.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE1D;
        // The most detailed level stays 0 from the zeroed description, so the view covers just the
        // one level that doCreateTexture makes.
        viewDescription.Texture1D.MipLevels = 1;
    } else {
        viewDescription.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
        viewDescription.Texture2D.MipLevels = 1;
    }
    ComPtr<ID3D11ShaderResourceView> made;
    const HRESULT result =
        madeBy->CreateShaderResourceView(resource, &viewDescription, made.GetAddressOf());
    if (result != S_OK) {
        return static_cast<GpuStatus>(result);
    }
    view = makeRef<ShaderResourceViewKind>(std::move(made));
    return gpuOk;
}

GpuStatus Direct3d11GraphicsApi::doCreateSamplerState(const DeviceRef& device,
                                                      SamplerDescription description,
                                                      SamplerStateRef& sampler) {
    ID3D11Device* madeBy = interfaceOf<ID3D11Device>(device);
    const D3D11_SAMPLER_DESC samplerDescription = d3dSampler(description);
    ComPtr<ID3D11SamplerState> made;
    const HRESULT result = madeBy->CreateSamplerState(&samplerDescription, made.GetAddressOf());
    if (result != S_OK) {
        return static_cast<GpuStatus>(result);
    }
    sampler = makeRef<SamplerStateKind>(std::move(made));
    return gpuOk;
}

// Discarding gives fresh memory, so the GPU can go on reading the old contents without a wait. The
// old texels are not carried over: the caller must write every texel it wants to keep. On failure
// the mapping is left as it was and doUnmap must not be called.
GpuStatus Direct3d11GraphicsApi::doMapDiscard(const ContextRef& context, const TextureRef& texture,
                                              MappedTexture& mapping) {
    ID3D11DeviceContext* on = interfaceOf<ID3D11DeviceContext>(context);
    ID3D11Resource* resource = resourceOf(texture);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    const HRESULT result = on->Map(resource, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
    if (result != S_OK) {
        return static_cast<GpuStatus>(result);
    }
    mapping.data = static_cast<std::byte*>(mapped.pData);
    // The pitch may exceed the bytes of a row. With 400-byte rows and a pitch of 512, row 3 starts
    // at byte 1536, not 1200.
    mapping.rowPitch = mapped.RowPitch;
    return gpuOk;
}

// Ends a successful doMapDiscard of the same texture; the pointer it gave is invalid from here on.
void Direct3d11GraphicsApi::doUnmap(const ContextRef& context, const TextureRef& texture) {
    interfaceOf<ID3D11DeviceContext>(context)->Unmap(resourceOf(texture), 0);
}

GpuStatus Direct3d11GraphicsApi::doCopyBackBuffer(const ContextRef& context,
                                                  const TextureRef& backBuffer,
                                                  const TextureRef& texture) {
    // Both are of one size and format, which is all CopyResource asks; rows run from the top
    // in both.
    interfaceOf<ID3D11DeviceContext>(context)->CopyResource(resourceOf(texture),
                                                            resourceOf(backBuffer));
    // CopyResource returns nothing, so there is no result to pass on.
    return gpuOk;
}

} // namespace tinkerloom::platform
