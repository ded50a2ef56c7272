/*
 * Gathers the paths of matching modules while walking the loaded objects, then pins each by path
 * after the walk ends.
 */
#include "platform/system/keep_driver_loaded.hpp"

#include <cstddef>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <vector>

namespace tinkerloom::platform {

void keepGraphicsDriverLoaded() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string::npos ||
                name.find("libgallium") != std::string::npos) {
                static_cast<std::vector<std::string>*>(found)->push_back(name);
            }
            // Zero continues the walk; another value would stop it here.
            return 0;
        },
        &drivers);
    for (const std::string& driver : drivers) {
        // RTLD_NOLOAD only finds a module already loaded; RTLD_NODELETE then holds for that module
        // until the process ends.
        dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

} // namespace tinkerloom::platform
