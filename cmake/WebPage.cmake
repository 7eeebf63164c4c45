# Lays out the page in PAGE_OUT (cmake -P): the files of PAGE_SOURCE, the icons drawn from its
# icon.svg, the game's script (GAME_SCRIPT) with its .wasm and .data beside it, a service worker that
# names this build's version and files, and a brotli and a gzip copy beside each compressible file
# for servers that send those (BROTLI: the brotli program).
# Files that did not change keep their time stamps, so caches and ETags stay valid across builds.
foreach(var PAGE_SOURCE PAGE_OUT RSVG_CONVERT BROTLI GAME_SCRIPT)
  if(NOT ${var})
    message(FATAL_ERROR "WebPage.cmake: ${var} is not set")
  endif()
endforeach()
file(MAKE_DIRECTORY ${PAGE_OUT})

set(files index.html style.css page.js manifest.webmanifest icon.svg)
foreach(name ${files})
  file(COPY_FILE ${PAGE_SOURCE}/${name} ${PAGE_OUT}/${name} ONLY_IF_DIFFERENT)
endforeach()

foreach(size 192 512)
  set(icon ${PAGE_OUT}/icon-${size}.png)
  if(NOT EXISTS ${icon} OR ${PAGE_SOURCE}/icon.svg IS_NEWER_THAN ${icon})
    execute_process(COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} ${PAGE_SOURCE}/icon.svg -o ${icon}.new
                    RESULT_VARIABLE drawn)
    if(NOT drawn EQUAL 0)
      message(FATAL_ERROR "rsvg-convert could not draw ${icon}")
    endif()
    file(COPY_FILE ${icon}.new ${icon} ONLY_IF_DIFFERENT)
    file(REMOVE ${icon}.new)
  endif()
  list(APPEND files icon-${size}.png)
endforeach()

string(REGEX REPLACE "\\.js$" "" stem ${GAME_SCRIPT})
foreach(game_file ${GAME_SCRIPT} ${stem}.wasm ${stem}.data)
  if(EXISTS ${game_file})
    get_filename_component(name ${game_file} NAME)
    file(COPY_FILE ${game_file} ${PAGE_OUT}/${name} ONLY_IF_DIFFERENT)
    list(APPEND files ${name})
  endif()
endforeach()

# The version is a digest of every listed file, so any change to one makes a new cache.
list(SORT files)
set(digests "")
set(quoted "")
foreach(name ${files})
  file(SHA256 ${PAGE_OUT}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  list(APPEND quoted "'${name}'")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 BREV_PAGE_VERSION)
list(JOIN quoted ", " BREV_PAGE_FILES)
configure_file(${PAGE_SOURCE}/sw.js.in ${PAGE_OUT}/sw.js @ONLY)
list(APPEND files sw.js)

foreach(name ${files})
  if(name MATCHES "\\.(html|js|css|wasm|webmanifest|json|svg|data)$")
    set(packed ${PAGE_OUT}/${name}.gz)
    if(NOT EXISTS ${packed} OR ${PAGE_OUT}/${name} IS_NEWER_THAN ${packed})
      file(ARCHIVE_CREATE OUTPUT ${packed}.new PATHS ${PAGE_OUT}/${name} FORMAT raw COMPRESSION GZip
           COMPRESSION_LEVEL 9)
      file(RENAME ${packed}.new ${packed})
    endif()
    set(packed ${PAGE_OUT}/${name}.br)
    if(NOT EXISTS ${packed} OR ${PAGE_OUT}/${name} IS_NEWER_THAN ${packed})
      execute_process(COMMAND ${BROTLI} --quality=11 --force --no-copy-stat --output=${packed}.new ${PAGE_OUT}/${name}
                      RESULT_VARIABLE packed_ok)
      if(NOT packed_ok EQUAL 0)
        message(FATAL_ERROR "brotli could not compress ${name}")
      endif()
      file(RENAME ${packed}.new ${packed})
    endif()
  endif()
endforeach()
