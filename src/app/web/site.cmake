# The static site of the WebAssembly build, in <build>/site: index.html, the game's wasm and its
# loader, its data (the fonts), the host's settings (config.json), the web-app manifest with icons drawn by the game's art code, and
# a service worker that keeps every one of those files for offline play. Any static host serves it.
set(VX_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(VX_FONT_DIR /usr/share/fonts/truetype/dejavu)

# The fonts cut down to the letters a player may meet (Latin, punctuation, arrows and symbols):
# a fifth of the download of the whole DejaVu files. stb_truetype reads the result as it is.
find_program(PYFTSUBSET pyftsubset REQUIRED)
set(web_fonts ${CMAKE_BINARY_DIR}/fonts)
set(font_files "")
foreach(face DejaVuSans DejaVuSans-Bold)
  add_custom_command(
    OUTPUT ${web_fonts}/${face}.ttf
    COMMAND ${CMAKE_COMMAND} -E make_directory ${web_fonts}
    COMMAND ${PYFTSUBSET} ${VX_FONT_DIR}/${face}.ttf --output-file=${web_fonts}/${face}.ttf --no-hinting
            --layout-features=kern --unicodes=U+0020-007E,U+00A0-017F,U+2000-206F,U+20AC,U+2190-21FF,U+2200-22FF,U+25A0-25FF,U+2600-27BF
    DEPENDS ${VX_FONT_DIR}/${face}.ttf
    COMMENT "Font ${face} for the web")
  list(APPEND font_files ${web_fonts}/${face}.ttf)
endforeach()
add_custom_target(web-fonts DEPENDS ${font_files})

vx_module(vx_device ROOT backends DIRS engine/device DEPS vx_engine web_headers)
vx_module(vx_web ROOT backends DIRS engine/web DEPS vx_device)
add_executable(velorix-web app/web_main.cpp)
target_include_directories(velorix-web PRIVATE ${CMAKE_BINARY_DIR}/include-roots/app)
target_link_libraries(velorix-web PRIVATE vx_web vx_wiring)
set_target_properties(velorix-web PROPERTIES OUTPUT_NAME velorix RUNTIME_OUTPUT_DIRECTORY ${VX_SITE_DIR})
target_link_options(velorix-web PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -lopenal -lidbfs.js -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=ccall,addRunDependency,removeRunDependency
  "SHELL:--preload-file ${web_fonts}@/fonts")
add_dependencies(velorix-web web-fonts)
set_property(TARGET velorix-web APPEND PROPERTY LINK_DEPENDS ${font_files})

# The icons, drawn under node at build time.
set_target_properties(velorix-icons PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
target_link_options(velorix-icons PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)

# The host's settings, config.json, start with the game's own promotion service.
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/game/content/settings.h promo_line REGEX "defaultPromotionServiceUrl = \"")
string(REGEX REPLACE ".*= \"([^\"]*)\".*" "\\1" VX_DEFAULT_PROMOTION_SERVICE "${promo_line}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/game/content/settings.h)

set(site_sources ${CMAKE_CURRENT_SOURCE_DIR}/app/web/index.html ${CMAKE_CURRENT_SOURCE_DIR}/app/web/manifest.webmanifest
                 ${CMAKE_CURRENT_SOURCE_DIR}/app/web/sw.js.in)
add_custom_command(
  OUTPUT ${VX_SITE_DIR}/sw.js
  COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:velorix-icons> ${VX_SITE_DIR}/icons 192 512
  COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:velorix-icons> --maskable ${VX_SITE_DIR}/icons/maskable 512
  COMMAND ${CMAKE_COMMAND} -DSITE=${VX_SITE_DIR} -DSOURCES=${CMAKE_CURRENT_SOURCE_DIR}/app/web
          -DSCREENSHOTS=${PROJECT_SOURCE_DIR}/docs/screenshots
          -DPROMOTION_SERVICE=${VX_DEFAULT_PROMOTION_SERVICE} -P ${CMAKE_CURRENT_SOURCE_DIR}/app/web/make_site.cmake
  DEPENDS velorix-web velorix-icons ${site_sources} ${CMAKE_CURRENT_SOURCE_DIR}/app/web/make_site.cmake
          ${PROJECT_SOURCE_DIR}/docs/screenshots/home.png ${PROJECT_SOURCE_DIR}/docs/screenshots/run.png
  COMMENT "Site in ${VX_SITE_DIR}")
add_custom_target(site ALL DEPENDS ${VX_SITE_DIR}/sw.js)
