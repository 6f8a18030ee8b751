# The libraries of the WebAssembly build. emcc must never see /usr/include (the host's C library
# would shadow emscripten's), so the header-only libraries come from copies of their include
# folders, and SQLite is compiled from its amalgamation (scripts/web-setup fetches it).
enable_language(C)
set(VX_SQLITE_DIR "${PROJECT_SOURCE_DIR}/build/deps/sqlite3" CACHE PATH "Folder holding sqlite3.c and sqlite3.h")
if(NOT EXISTS "${VX_SQLITE_DIR}/sqlite3.c")
  message(FATAL_ERROR "no SQLite amalgamation in ${VX_SQLITE_DIR}: run scripts/web-setup")
endif()

set(web_include ${CMAKE_BINARY_DIR}/host-headers)
foreach(folder spdlog fmt nlohmann glm CLI stb)
  file(COPY /usr/include/${folder} DESTINATION ${web_include})
endforeach()

add_library(web_headers INTERFACE)
target_include_directories(web_headers SYSTEM INTERFACE ${web_include})
target_compile_definitions(web_headers INTERFACE FMT_HEADER_ONLY SPDLOG_HEADER_ONLY)
foreach(name spdlog::spdlog glm::glm nlohmann_json::nlohmann_json CLI11::CLI11 Threads::Threads)
  add_library(${name} ALIAS web_headers)
endforeach()

add_library(web_sqlite STATIC ${VX_SQLITE_DIR}/sqlite3.c)
target_include_directories(web_sqlite SYSTEM PUBLIC ${VX_SQLITE_DIR})
# One thread, no extensions to load: what a browser tab can do.
target_compile_definitions(web_sqlite PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DQS=0)
target_compile_options(web_sqlite PRIVATE -w -Oz)
add_library(SQLite::SQLite3 ALIAS web_sqlite)

# Exceptions are part of the game's error handling (bad saves, bad scripts). They are
# WebAssembly's own (node and browsers run them), not emscripten's JavaScript ones, which send
# every call that may throw out to JavaScript and back. Coroutines are the std::experimental
# ones of libc++ 13 on purpose (engine/core/compat.h): clang's notice that they go away in a
# later release is no news.
add_compile_options(-fwasm-exceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)
# The link step optimises the whole program (wasm-opt, the loader minified): half the download.
add_link_options($<$<CONFIG:Release>:-O3>)
