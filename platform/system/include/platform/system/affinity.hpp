// Binding the process to one processor.
#pragma once

namespace tinkerloom::platform {

// Restricts every thread of the process, and so every thread it starts later, to the first
// logical processor that the process may use. Returns false when that could not be done.
bool bindProcessToFirstAllowedProcessor();

} // namespace tinkerloom::platform
