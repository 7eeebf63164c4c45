# Lays out the page in PAGE_OUT (cmake -P): the files of PAGE_SOURCE, its script with the page's
# texts taken from the localization tables in PAGE_TEXTS, the icons drawn from its icon.svg, the
# game's script (GAME_SCRIPT) with its .wasm and .data beside it, the synthesizer worker's script
# (SYNTH_SCRIPT) with its .wasm, a service worker that names this
# build's version and files, and a brotli and a gzip copy beside each compressible file for servers
# that send those (BROTLI: the brotli program).
# The game's files and the page's script are named by their content (brev_content_name), so a name
# always means the same bytes: no cache can hand out an old copy under a new page, and a page never
# mixes files of two builds. Files that did not change keep their time stamps, so caches and ETags
# stay valid across builds.
foreach(var PAGE_SOURCE PAGE_OUT PAGE_TEXTS RSVG_CONVERT BROTLI GAME_SCRIPT SYNTH_SCRIPT)
  if(NOT ${var})
    message(FATAL_ERROR "WebPage.cmake: ${var} is not set")
  endif()
endforeach()
file(MAKE_DIRECTORY ${PAGE_OUT})

# NAME.EXT → NAME.HASH.EXT, HASH the first 12 hex digits of the content's SHA-256; the copies of
# earlier builds (and their packed copies) go.
function(brev_content_name file out_var)
  file(SHA256 ${file} digest)
  string(SUBSTRING ${digest} 0 12 short)
  get_filename_component(name ${file} NAME)
  string(REGEX MATCH "^[^.]+" stem ${name})
  string(REGEX REPLACE "^[^.]+\\." "" ext ${name})
  set(named ${stem}.${short}.${ext})
  file(GLOB old ${PAGE_OUT}/${stem}.*)
  foreach(path ${old})
    get_filename_component(old_name ${path} NAME)
    if(old_name MATCHES "^${stem}(\\.[0-9a-f]+)?\\.${ext}(\\.gz|\\.br)?$" AND NOT old_name MATCHES "^${stem}\\.${short}\\.")
      file(REMOVE ${path})
    endif()
  endforeach()
  set(${out_var} ${named} PARENT_SCOPE)
endfunction()

set(files style.css manifest.webmanifest icon.svg)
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
# The game's files for the page's script: {"js": {"built", "name", "bytes"}, "wasm": …, "data": …}.
set(BREV_PAGE_GAME_FILES "{}")
foreach(game_file ${GAME_SCRIPT} ${stem}.wasm ${stem}.data)
  if(EXISTS ${game_file})
    get_filename_component(built ${game_file} NAME)
    brev_content_name(${game_file} name)
    file(COPY_FILE ${game_file} ${PAGE_OUT}/${name} ONLY_IF_DIFFERENT)
    list(APPEND files ${name})
    string(REGEX REPLACE "^.*\\." "" kind ${built})
    file(SIZE ${game_file} bytes)
    string(JSON BREV_PAGE_GAME_FILES SET "${BREV_PAGE_GAME_FILES}" ${kind}
           "{\"built\": \"${built}\", \"name\": \"${name}\", \"bytes\": ${bytes}}")
  endif()
endforeach()
string(REGEX REPLACE "\n *" "" BREV_PAGE_GAME_FILES "${BREV_PAGE_GAME_FILES}")

# The synthesizer's worker, for the game's audio: {"js": name, "wasm": name}. Not counted by the
# loading bar: the first frame does not wait for it.
string(REGEX REPLACE "\\.js$" "" synth_stem ${SYNTH_SCRIPT})
set(BREV_PAGE_SYNTH_FILES "{}")
foreach(synth_file ${SYNTH_SCRIPT} ${synth_stem}.wasm)
  brev_content_name(${synth_file} name)
  file(COPY_FILE ${synth_file} ${PAGE_OUT}/${name} ONLY_IF_DIFFERENT)
  list(APPEND files ${name})
  string(REGEX REPLACE "^.*\\." "" kind ${synth_file})
  string(JSON BREV_PAGE_SYNTH_FILES SET "${BREV_PAGE_SYNTH_FILES}" ${kind} "\"${name}\"")
endforeach()
string(REGEX REPLACE "\n *" "" BREV_PAGE_SYNTH_FILES "${BREV_PAGE_SYNTH_FILES}")

# The texts the page shows before or beside the game ("Page." keys, the loading caption, OK), per
# language: {"English": {key: text, …}, "Russian": {…}}.
set(BREV_PAGE_TEXTS "{}")
foreach(language English Russian)
  file(READ ${PAGE_TEXTS}/${language}.json table)
  string(JSON count LENGTH "${table}")
  math(EXPR last "${count} - 1")
  set(chosen "{}")
  foreach(i RANGE ${last})
    string(JSON key MEMBER "${table}" ${i})
    if(key MATCHES "^Page\\." OR key STREQUAL "Loading.Caption" OR key STREQUAL "Common.Ok")
      string(JSON value GET "${table}" "${key}")
      string(REPLACE "\\" "\\\\" value "${value}")
      string(REPLACE "\"" "\\\"" value "${value}")
      string(JSON chosen SET "${chosen}" "${key}" "\"${value}\"")
    endif()
  endforeach()
  string(JSON BREV_PAGE_TEXTS SET "${BREV_PAGE_TEXTS}" ${language} "${chosen}")
endforeach()
string(REGEX REPLACE "\n *" "" BREV_PAGE_TEXTS "${BREV_PAGE_TEXTS}")
set(page_script ${CMAKE_CURRENT_BINARY_DIR}/page.js)
configure_file(${PAGE_SOURCE}/page.js.in ${page_script} @ONLY)
brev_content_name(${page_script} page_name)
file(COPY_FILE ${page_script} ${PAGE_OUT}/${page_name} ONLY_IF_DIFFERENT)
list(APPEND files ${page_name})

# The page names its script by that name.
file(READ ${PAGE_SOURCE}/index.html page)
string(REPLACE "src=\"page.js\"" "src=\"${page_name}\"" page "${page}")
file(CONFIGURE OUTPUT ${PAGE_OUT}/index.html CONTENT "${page}" @ONLY)
list(APPEND files index.html)

# What a plain static server answers for v1/service beside the page: no game service here. (The
# gamed answers that path itself.)
file(CONFIGURE OUTPUT ${PAGE_OUT}/v1/service CONTENT "{\"service\": null}\n")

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
