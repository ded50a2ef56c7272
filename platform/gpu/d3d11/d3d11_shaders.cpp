// Shaders: compiled from a file by the system's HLSL compiler, made into shaders and the input
// layout by the device.
#include "d3d11_formats.hpp"
#include "d3d11_objects.hpp"
#include "platform/gpu/d3d11/d3d11_graphics_api.hpp"
#include "platform/gpu/d3d11/hlsl_compile_message.hpp"
#include "platform/gpu/shader_check/shader_check.hpp"

#include <windows.h>
#include <d3d11.h>
#include <d3dcompiler.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tinkerloom::platform {

using namespace d3d11;

namespace {

// Turns a shader file into bytecode, and bytecode into shaders and input layouts.
// doCompileShaderFromFile reads the source here, puts the prelude before it and keeps the compiled
// blob behind a ShaderCodeRef; doShaderCode lends out its bytes, the form the creating methods
// take. The input layout needs the code of the vertex shader it will feed, so that shader is
// compiled first. The read reports through `readable`, because an empty result can also be an
// empty file: it is false when the file does not open or the stream breaks.
std::vector<char> readWholeFile(const std::filesystem::path& file, bool& readable) {
    std::ifstream in(file, std::ios::binary);
    readable = in.is_open();
    if (!readable) {
        return {};
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    readable = !in.bad();
    return bytes;
}

} // namespace

// Sets `code` only on success and `firstError` only on failure. Each failure, from the check, the
// reading or the compiler, comes back as gpuCompileFailed, so the text alone tells them apart.
GpuStatus Direct3d11GraphicsApi::doCompileShaderFromFile(const std::filesystem::path& file,
                                                         std::span<const ShaderMacro> macros,
                                                         std::string_view entryPoint,
                                                         std::string_view profile,
                                                         ShaderCodeRef& code,
                                                         std::string& firstError) {
    // Only the last part of the path, as UTF-8. The compiler gets it as the source name and starts
    // its messages with it, which is how firstCompilerMessage finds the line number to correct.
    const std::u8string fileName8 = file.filename().u8string();
    const std::string fileName(fileName8.begin(), fileName8.end());
    // The verdict every backend gives first: Wine's compiler accepts less than Microsoft's and
    // places its messages otherwise.
    if (const std::optional<ShaderCheckRefusal> refusal = checkShaderFile(file, macros)) {
        firstError = refusal->message;
        return gpuCompileFailed;
    }
    bool readable = false;
    std::vector<char> source = readWholeFile(file, readable);
    if (!readable) {
        firstError = fileName + ": cannot be read";
        return gpuCompileFailed;
    }
    // What the file may call and Wine's compiler lacks, defined before its first line.
    const std::string_view prelude = intrinsicPrelude();
    // This shifts each line of the file down by the length of the prelude, so
    // intrinsicPreludeLineCount must agree with the text inserted here.
    source.insert(source.begin(), prelude.begin(), prelude.end());
    std::vector<D3D_SHADER_MACRO> definitions;
    for (const ShaderMacro& macro : macros) {
        // The pointers borrow from the caller's macros, which outlive the compilation.
        definitions.push_back({macro.name.c_str(), macro.definition.c_str()});
    }
    // D3DCompile takes no count; the null pair ends the list and is needed even when there are no
    // macros.
    definitions.push_back({nullptr, nullptr});
    // A string_view need not end in a zero, which D3DCompile relies on for both names.
    const std::string entry(entryPoint);
    const std::string target(profile);
    // The compiler may hand back code and messages on failure too; both are dropped with these.
    ComPtr<ID3DBlob> compiled;
    ComPtr<ID3DBlob> messages;
    // No include handler: the file is self-contained.
    const HRESULT result = D3DCompile(source.data(), source.size(), fileName.c_str(),
                                      definitions.data(), nullptr, entry.c_str(), target.c_str(), 0,
                                      0, compiled.GetAddressOf(), messages.GetAddressOf());
    // Warnings alone do not fail the compilation, and their text is dropped. A success without
    // code is treated as a failure, so a ShaderCodeRef made here always has a blob.
    if (FAILED(result) || compiled == nullptr) {
        std::string text;
        if (messages != nullptr) {
            text.assign(static_cast<const char*>(messages->GetBufferPointer()),
                        messages->GetBufferSize());
        }
        firstError = firstCompilerMessage(text, fileName, entry, intrinsicPreludeLineCount());
        return gpuCompileFailed;
    }
    code = makeRef<ShaderCodeKind>(std::move(compiled));
    return gpuOk;
}

// The span borrows the blob's memory, so it is valid only while the code reference lives. The
// reference must not be empty.
std::span<const std::byte> Direct3d11GraphicsApi::doShaderCode(const ShaderCodeRef& code) {
    ID3DBlob* blob = interfaceOf<ID3DBlob>(code);
    return {static_cast<const std::byte*>(blob->GetBufferPointer()), blob->GetBufferSize()};
}

// The code must have been compiled for a vertex profile; Direct3D refuses that of another stage.
// The shader does not depend on the bytes after the call, so the code may be released.
GpuStatus Direct3d11GraphicsApi::doCreateVertexShader(const DeviceRef& device,
                                                      std::span<const std::byte> code,
                                                      VertexShaderRef& shader) {
    ID3D11Device* madeBy = interfaceOf<ID3D11Device>(device);
    ComPtr<ID3D11VertexShader> made;
    const HRESULT result =
        madeBy->CreateVertexShader(code.data(), code.size(), nullptr, made.GetAddressOf());
    if (result != S_OK) {
        return static_cast<GpuStatus>(result);
    }
    shader = makeRef<VertexShaderKind>(std::move(made));
    return gpuOk;
}

// As for the vertex shader, but with code compiled for a pixel profile.
GpuStatus Direct3d11GraphicsApi::doCreatePixelShader(const DeviceRef& device,
                                                     std::span<const std::byte> code,
                                                     PixelShaderRef& shader) {
    ID3D11Device* madeBy = interfaceOf<ID3D11Device>(device);
    ComPtr<ID3D11PixelShader> made;
    const HRESULT result =
        madeBy->CreatePixelShader(code.data(), code.size(), nullptr, made.GetAddressOf());
    if (result != S_OK) {
        return static_cast<GpuStatus>(result);
    }
    shader = makeRef<PixelShaderKind>(std::move(made));
    return gpuOk;
}

// Direct3D checks the elements against the input signature in the vertex shader's code, and fails
// if the shader reads a semantic that no element supplies.
GpuStatus Direct3d11GraphicsApi::doCreateInputLayout(const DeviceRef& device,
                                                     std::span<const VertexElement> elements,
                                                     std::span<const std::byte> vertexShaderCode,
                                                     InputLayoutRef& layout) {
    ID3D11Device* madeBy = interfaceOf<ID3D11Device>(device);
    // The semantic names as the zero-terminated strings Direct3D reads.
    std::vector<std::string> names;
    // All names are stored before any c_str is taken below: growing the vector later could move
    // short strings and leave the descriptions pointing at freed memory.
    names.reserve(elements.size());
    for (const VertexElement& element : elements) {
        names.emplace_back(element.semanticName);
    }
    std::vector<D3D11_INPUT_ELEMENT_DESC> described;
    for (std::size_t index = 0; index < elements.size(); ++index) {
        const VertexElement& element = elements[index];
        D3D11_INPUT_ELEMENT_DESC entry{};
        entry.SemanticName = names[index].c_str();
        entry.SemanticIndex = element.semanticIndex;
        entry.Format = vertexFormat(element.format);
        // All elements come from one vertex buffer, in slot 0. The instance step rate stays 0, as
        // per-vertex data requires.
        entry.InputSlot = 0;
        // The layer's marker becomes Direct3D's own, which places the element right after the
        // previous one: after a 12-byte element at offset 0, it lands at 12. Any other value is a
        // byte offset, passed on as it is.
        entry.AlignedByteOffset = element.alignedByteOffset == appendAlignedElement
                                      ? D3D11_APPEND_ALIGNED_ELEMENT
                                      : element.alignedByteOffset;
        entry.InputSlotClass = D3D11_INPUT_PER_VERTEX_DATA;
        described.push_back(entry);
    }
    ComPtr<ID3D11InputLayout> made;
    const HRESULT result = madeBy->CreateInputLayout(
        described.data(), static_cast<UINT>(described.size()), vertexShaderCode.data(),
        vertexShaderCode.size(), made.GetAddressOf());
    if (result != S_OK) {
        return static_cast<GpuStatus>(result);
    }
    layout = makeRef<InputLayoutKind>(std::move(made));
    return gpuOk;
}

} // namespace tinkerloom::platform
