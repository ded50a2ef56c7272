# What ships beside tinkerloom.exe on Windows, and what goes into it: the icon made from our
# SVG (nine images: 16 and 32 pixels in 16 colours; 16, 32 and 48 in 256 colours; 16, 32, 48
# and 256 in 32 bits, the largest PNG-compressed), the version record and the manifest.

find_program(TINKERLOOM_RSVG_CONVERT rsvg-convert)
find_program(TINKERLOOM_IMAGEMAGICK_CONVERT convert)
find_program(TINKERLOOM_ICOTOOL icotool)
if(NOT TINKERLOOM_RSVG_CONVERT OR NOT TINKERLOOM_IMAGEMAGICK_CONVERT OR NOT TINKERLOOM_ICOTOOL)
    message(FATAL_ERROR "The Windows icon needs rsvg-convert, ImageMagick's convert and icotool: "
                        "install the Debian packages librsvg2-bin, imagemagick and icoutils")
endif()

set(tinkerloom_icon_svg "${CMAKE_CURRENT_SOURCE_DIR}/icons/tinkerloom.svg")
set(icon_work "${CMAKE_CURRENT_BINARY_DIR}/windows-icon")
set(TINKERLOOM_WINDOWS_ICON "${CMAKE_CURRENT_BINARY_DIR}/tinkerloom.ico")
set(icon_commands COMMAND "${CMAKE_COMMAND}" -E make_directory "${icon_work}")
foreach(size 16 32 48 256)
    list(APPEND icon_commands COMMAND "${TINKERLOOM_RSVG_CONVERT}" --width ${size}
         --height ${size} --output "${icon_work}/${size}.png" "${tinkerloom_icon_svg}")
endforeach()
foreach(size 16 32 48)
    list(APPEND icon_commands COMMAND "${TINKERLOOM_IMAGEMAGICK_CONVERT}" "${icon_work}/${size}.png"
         -colors 255 "PNG8:${icon_work}/${size}-256.png")
endforeach()
foreach(size 16 32)
    list(APPEND icon_commands COMMAND "${TINKERLOOM_IMAGEMAGICK_CONVERT}" "${icon_work}/${size}.png"
         -colors 16 "PNG8:${icon_work}/${size}-16.png")
endforeach()
# icotool takes each image's colour depth from its PNG: a palette of 16 or 256 colours, or
# true colour with alpha.
list(APPEND icon_commands COMMAND "${TINKERLOOM_ICOTOOL}" --create --output "${TINKERLOOM_WINDOWS_ICON}"
     "${icon_work}/16-16.png" "${icon_work}/32-16.png"
     "${icon_work}/16-256.png" "${icon_work}/32-256.png" "${icon_work}/48-256.png"
     "${icon_work}/16.png" "${icon_work}/32.png" "${icon_work}/48.png"
     "--raw=${icon_work}/256.png")
add_custom_command(
    OUTPUT "${TINKERLOOM_WINDOWS_ICON}"
    ${icon_commands}
    DEPENDS "${tinkerloom_icon_svg}"
    COMMENT "Making the Windows icon"
    VERBATIM)
add_custom_target(tinkerloom_windows_icon ALL DEPENDS "${TINKERLOOM_WINDOWS_ICON}")

set(TINKERLOOM_WINDOWS_MANIFEST "${CMAKE_CURRENT_SOURCE_DIR}/windows/tinkerloom.manifest")
set(tinkerloom_rc "${CMAKE_CURRENT_BINARY_DIR}/tinkerloom.rc")
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/windows/tinkerloom.rc.in" "${tinkerloom_rc}" @ONLY)
set(TINKERLOOM_WINDOWS_README "${CMAKE_CURRENT_BINARY_DIR}/README.txt")
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/windows/README.txt" "${TINKERLOOM_WINDOWS_README}"
               @ONLY NEWLINE_STYLE CRLF)
# What tinkerloom.exe contains and under which terms: the Windows build links other libraries
# than the Linux one, so the packages carry this notice instead of the Debian copyright file.
set(TINKERLOOM_WINDOWS_NOTICE "${CMAKE_CURRENT_BINARY_DIR}/NOTICE.txt")
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/windows/NOTICE.txt" "${TINKERLOOM_WINDOWS_NOTICE}"
               @ONLY NEWLINE_STYLE CRLF)

if(TARGET tinkerloom)
    target_sources(tinkerloom PRIVATE "${tinkerloom_rc}")
    set_source_files_properties("${tinkerloom_rc}" TARGET_DIRECTORY tinkerloom PROPERTIES
        OBJECT_DEPENDS "${TINKERLOOM_WINDOWS_ICON};${TINKERLOOM_WINDOWS_MANIFEST}")
    add_dependencies(tinkerloom tinkerloom_windows_icon tinkerloom_demo)
endif()

# The portable folder: the program, its shader files, the demo, a short README and the notice.
install(FILES "${TINKERLOOM_DEMO_IMAGE}" "${CMAKE_CURRENT_SOURCE_DIR}/shaders.fx"
              "${CMAKE_CURRENT_SOURCE_DIR}/phosphor.fx"
              "${TINKERLOOM_WINDOWS_README}" "${TINKERLOOM_WINDOWS_NOTICE}"
        DESTINATION .)
set_property(GLOBAL PROPERTY TINKERLOOM_WINDOWS_ICON "${TINKERLOOM_WINDOWS_ICON}")
set_property(GLOBAL PROPERTY TINKERLOOM_WINDOWS_NOTICE "${TINKERLOOM_WINDOWS_NOTICE}")
