#include "shader_corpus.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tinkerloom::test {

std::vector<CorpusFile> readShaderCorpus(const std::filesystem::path& folder) {
    constexpr std::string_view marker = "// verdict: ";
    std::vector<CorpusFile> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".fx") {
            continue;
        }
        std::ifstream stream(entry.path(), std::ios::binary);
        std::stringstream text;
        text << stream.rdbuf();
        CorpusFile file{entry.path().filename().string(), text.str(), ""};
        const std::string firstLine = file.text.substr(0, file.text.find('\n'));
        if (firstLine.starts_with(marker)) {
            file.verdict = firstLine.substr(marker.size());
        }
        files.push_back(std::move(file));
    }
    std::sort(files.begin(), files.end(), [](const CorpusFile& left, const CorpusFile& right) {
        return left.name < right.name;
    });
    return files;
}

CorpusFile corpusFile(const std::vector<CorpusFile>& corpus, std::string_view name) {
    const auto found = std::find_if(corpus.begin(), corpus.end(),
                                    [&](const CorpusFile& file) { return file.name == name; });
    return found == corpus.end() ? CorpusFile{std::string(name), "", ""} : *found;
}

} // namespace tinkerloom::test
