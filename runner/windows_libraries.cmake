# The runner's libraries in the Windows build, which the MinGW-w64 toolchain does not find in
# its own root (/usr/x86_64-w64-mingw32):
#   - libpng, compiled from Debian's source package by tools/windows_libpng.sh into
#     TINKERLOOM_WINDOWS_LIBPNG (tools/test_windows.sh makes it before configuring), linked
#     statically with Debian's zlib for MinGW-w64 (libz-mingw-w64-dev), so that
#     tinkerloom-run.exe, like tinkerloom.exe, needs no library beside it;
#   - CLI11 and nlohmann-json, header-only: the Linux packages' headers, seen through a folder
#     that holds only them. The compiler is never given the host's /usr/include, whose C
#     library headers would take the place of MinGW-w64's.
# The targets are global: the runner's tests and their support link them too.
set(TINKERLOOM_WINDOWS_LIBPNG "${CMAKE_BINARY_DIR}/third-party/libpng" CACHE PATH
    "libpng for MinGW-w64, as tools/windows_libpng.sh leaves it")

find_path(TINKERLOOM_WINDOWS_PNG_INCLUDE png.h PATHS "${TINKERLOOM_WINDOWS_LIBPNG}/include"
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_library(TINKERLOOM_WINDOWS_PNG_LIBRARY libpng16.a PATHS "${TINKERLOOM_WINDOWS_LIBPNG}/lib"
             NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_library(TINKERLOOM_WINDOWS_ZLIB_LIBRARY libz.a)
find_path(TINKERLOOM_WINDOWS_ZLIB_INCLUDE zlib.h)
if(NOT TINKERLOOM_WINDOWS_PNG_INCLUDE OR NOT TINKERLOOM_WINDOWS_PNG_LIBRARY)
    message(FATAL_ERROR "tinkerloom-run.exe needs libpng for MinGW-w64 in "
        "${TINKERLOOM_WINDOWS_LIBPNG} (include/png.h, lib/libpng16.a): make it with "
        "`source tools/windows_libpng.sh && prepare_windows_libpng ${TINKERLOOM_WINDOWS_LIBPNG}`")
endif()
if(NOT TINKERLOOM_WINDOWS_ZLIB_LIBRARY OR NOT TINKERLOOM_WINDOWS_ZLIB_INCLUDE)
    message(FATAL_ERROR "tinkerloom-run.exe needs zlib for MinGW-w64 (libz.a, zlib.h): install "
                        "the Debian package libz-mingw-w64-dev")
endif()

add_library(tinkerloom_windows_zlib STATIC IMPORTED GLOBAL)
set_target_properties(tinkerloom_windows_zlib PROPERTIES
    IMPORTED_LOCATION "${TINKERLOOM_WINDOWS_ZLIB_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${TINKERLOOM_WINDOWS_ZLIB_INCLUDE}")
add_library(PNG::PNG STATIC IMPORTED GLOBAL)
set_target_properties(PNG::PNG PROPERTIES
    IMPORTED_LOCATION "${TINKERLOOM_WINDOWS_PNG_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${TINKERLOOM_WINDOWS_PNG_INCLUDE}"
    INTERFACE_LINK_LIBRARIES tinkerloom_windows_zlib)

# tinkerloom_host_headers(TARGET HEADER): an interface target whose include folder shows the
# host's folder of HEADER ("CLI/CLI.hpp": /usr/include/CLI) and nothing else.
set(tinkerloom_host_headers "${CMAKE_CURRENT_BINARY_DIR}/host-headers")
function(tinkerloom_host_headers target header)
    string(MAKE_C_IDENTIFIER "TINKERLOOM_HOST_${header}" variable)
    find_path(${variable} "${header}" PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT ${variable})
        message(FATAL_ERROR "tinkerloom-run.exe needs the host's ${header}: install the Debian "
                            "packages libcli11-dev and nlohmann-json3-dev")
    endif()
    get_filename_component(folder "${header}" DIRECTORY)
    file(MAKE_DIRECTORY "${tinkerloom_host_headers}")
    if(NOT EXISTS "${tinkerloom_host_headers}/${folder}")
        file(CREATE_LINK "${${variable}}/${folder}" "${tinkerloom_host_headers}/${folder}" SYMBOLIC)
    endif()
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${tinkerloom_host_headers}")
endfunction()
tinkerloom_host_headers(CLI11::CLI11 CLI/CLI.hpp)
tinkerloom_host_headers(nlohmann_json::nlohmann_json nlohmann/json.hpp)
