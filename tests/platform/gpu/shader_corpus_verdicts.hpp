// The shader corpus's verdicts on a backend, asked as the program asks them.
#pragma once

#include "platform/gpu/graphics_api.hpp"
#include "platform/window_handle.hpp"
#include "shader_corpus.hpp"

#include <string_view>
#include <vector>

namespace tinkerloom::test {

// Makes the device as the program makes it, with the shipped file, for `window` (640 x 480),
// then expects of each corpus file the verdict its first line gives, printing each after
// `backendName`.
void expectEveryVerdict(platform::GraphicsApi& api, platform::WindowHandle window,
                        const std::vector<CorpusFile>& corpus, std::string_view backendName);

} // namespace tinkerloom::test
