# What the browser build takes from outside the tree. scripts/build.sh web passes
# BREV_WEB_DEPS, the folder where scripts/web-deps.sh unpacked SQLite's amalgamation and where
# the JSON reader's headers are staged (emscripten's sysroot must not see the host's /usr/include).
if(NOT BREV_WEB_DEPS)
  message(FATAL_ERROR "BREV_WEB_DEPS is not set: build the web tree with scripts/build.sh web")
endif()

add_library(brev_sqlite3 STATIC ${BREV_WEB_DEPS}/sqlite3/sqlite3.c)
target_include_directories(brev_sqlite3 SYSTEM PUBLIC ${BREV_WEB_DEPS}/sqlite3)
# One thread, no extensions to load, no memory-mapped I/O: the browser's file system has none.
target_compile_definitions(brev_sqlite3 PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION
  SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_DQS=0 SQLITE_MAX_MMAP_SIZE=0 SQLITE_OMIT_DEPRECATED)
# Built for size: it is half of the page's code and runs a few queries a minute, while the frame's
# code stays at the build's -O3 (all of it at -Oz makes a frame five times slower).
target_compile_options(brev_sqlite3 PRIVATE -w -Oz)
add_library(SQLite::SQLite3 ALIAS brev_sqlite3)

add_library(brev_json INTERFACE)
target_include_directories(brev_json SYSTEM INTERFACE ${BREV_WEB_DEPS}/include)
add_library(nlohmann_json::nlohmann_json ALIAS brev_json)

# libc++ 13 of this emscripten names the coroutine support std::experimental.
add_compile_options(-Wno-deprecated-experimental-coroutine)

function(brev_web_targets)
  # The scene benchmarks compiled to WebAssembly, run under node beside the native ones.
  add_executable(brevantolmirade-bench-wasm ${PROJECT_SOURCE_DIR}/bench/SceneBench.cpp
                 ${PROJECT_SOURCE_DIR}/bench/AllocCounter.cpp ${PROJECT_SOURCE_DIR}/bench/main.cpp
                 ${PROJECT_SOURCE_DIR}/bench/wasm/Runner.cpp)
  target_include_directories(brevantolmirade-bench-wasm PRIVATE ${PROJECT_SOURCE_DIR}/bench/wasm)
  target_link_libraries(brevantolmirade-bench-wasm PRIVATE app)
  target_link_options(brevantolmirade-bench-wasm PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)

  # The page in BREV_WEB_OUT: app/web/page's files, icons drawn from its SVG, the service worker and
  # the game, whose target brevantolmirade-web links brevantolmirade-web.js (+ .wasm, .data), and
  # the synthesizer's worker (brevantolmirade-synth.js + .wasm).
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  find_program(BROTLI_PROGRAM brotli REQUIRED)
  set(page_out ${BREV_WEB_OUT})
  if(NOT page_out)
    set(page_out ${PROJECT_BINARY_DIR}/web)
  endif()
  add_custom_target(web_page ALL
    COMMAND ${CMAKE_COMMAND} -DPAGE_SOURCE=${PROJECT_SOURCE_DIR}/app/web/page -DPAGE_OUT=${page_out}
            -DPAGE_TEXTS=${PROJECT_SOURCE_DIR}/assets/Localization
            -DRSVG_CONVERT=${RSVG_CONVERT} -DBROTLI=${BROTLI_PROGRAM} -DGAME_SCRIPT=$<TARGET_FILE:brevantolmirade-web>
            -DSYNTH_SCRIPT=$<TARGET_FILE:brevantolmirade-synth>
            -P ${PROJECT_SOURCE_DIR}/cmake/WebPage.cmake
    VERBATIM)
  add_dependencies(web_page brevantolmirade-web brevantolmirade-synth)
endfunction()

# The game reports errors as exceptions: catch them with WebAssembly's own exception handling.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
