// A file output written whole or not at all: into a file of its own beside the target, which
// takes the target's name only once it is complete, so that a run killed on the way, or a
// write that fails, leaves the target as it was (missing, or its former bytes) instead of a
// truncated file under its name. A target that is not a regular file (/dev/stdout, a pipe)
// is written directly: nothing can be put beside it.
#pragma once

#include <cstdio>
#include <string>

namespace tinkerloom::runner {

struct FileReplacement {
    std::string target;
    std::string partial; // the file written, beside the target; empty when writing directly
    std::FILE* file = nullptr;
};

// Opens `path` (UTF-8 on every system) to write bytes as they are, from its start: nothing when
// it cannot be, with errno set.
std::FILE* openOutputFile(const std::string& path);

// Finds out before a long run whether `target` could be replaced, leaving nothing behind:
// creates and removes the file it would be written to. An existing target must be
// writable. False, with the system's `reason`, when it cannot.
bool canReplaceFile(const std::string& target, std::string& reason);

// Opens the file to write. False, with `reason`, when it cannot be created.
bool beginReplacement(FileReplacement& replacement, const std::string& target, std::string& reason);

// Closes the file and gives it the target's name. False, with `reason`, when either fails;
// the partial file is then removed and the target left as it was.
bool commitReplacement(FileReplacement& replacement, std::string& reason);

// Closes and removes the partial file after a failed write.
void abandonReplacement(FileReplacement& replacement);

} // namespace tinkerloom::runner
