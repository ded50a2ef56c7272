// tinkerloom-chip8asm SOURCE -o IMAGE [--symbols FILE]: assembles a program image.
#include "chip8asm/assembler.hpp"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr const char* usage =
    "usage: tinkerloom-chip8asm SOURCE -o IMAGE [--symbols FILE]\n"
    "Assembles SOURCE into the program image IMAGE (loaded at 0x200); --symbols writes\n"
    "every label and named number as 'name value' lines.\n";

// Open, write and flush problems all end up in the stream state, so one test at the end covers
// them. The close has to come before that test: buffered bytes may be handed over only then, and a
// full disk would otherwise go unnoticed.
bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return static_cast<bool>(file);
}

} // namespace

int main(int argc, char** argv) {
    std::string sourcePath;
    std::string imagePath;
    std::string symbolsPath;
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        if (argument == "--help") {
            std::cout << usage;
            return 0;
        }
        // An option that comes last has no value to take, so it fails this test and, since it
        // starts with '-', ends at the usage error. A repeated option keeps its last value.
        if ((argument == "-o" || argument == "--symbols") && k + 1 < argc) {
            (argument == "-o" ? imagePath : symbolsPath) = argv[++k];
        } else if (!argument.empty() && argument[0] != '-' && sourcePath.empty()) {
            sourcePath = argument;
        } else {
            std::cerr << usage;
            return 2;
        }
    }
    if (sourcePath.empty() || imagePath.empty()) {
        std::cerr << usage;
        return 2;
    }

    std::ifstream sourceFile(sourcePath, std::ios::binary);
    if (!sourceFile) {
        std::cerr << sourcePath << ": cannot be read\n";
        return 1;
    }
    // An empty source file makes the insertion set failbit on `source`, but str() still yields an
    // empty string for assemble.
    std::ostringstream source;
    source << sourceFile.rdbuf();

    const auto assembly = tinkerloom::chip8asm::assemble(source.str());
    if (!assembly.succeeded()) {
        for (const auto& error : assembly.errors) {
            std::cerr << tinkerloom::chip8asm::formatAssemblyError(sourcePath, error) << '\n';
        }
        return 1;
    }
    // Reached only after a successful assembly, so a source with errors leaves an existing image
    // untouched.
    if (!writeFile(imagePath, std::string(assembly.image.begin(), assembly.image.end()))) {
        std::cerr << imagePath << ": cannot be written\n";
        return 1;
    }
    // Written after the image, so a failure here exits with 1 although the new image is already in
    // place.
    if (!symbolsPath.empty()) {
        std::ostringstream symbols;
        for (const auto& [name, value] : assembly.symbols) {
            symbols << name << ' ' << value << '\n';
        }
        if (!writeFile(symbolsPath, symbols.str())) {
            std::cerr << symbolsPath << ": cannot be written\n";
            return 1;
        }
    }
    return 0;
}
