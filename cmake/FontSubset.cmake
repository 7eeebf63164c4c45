# The page's fonts: the two DejaVu faces cut down at build time (Debian's fonttools) to what the game
# draws: Basic Latin, Latin-1, Latin Extended-A and Cyrillic for the texts and the players' names, the
# symbols the interface uses and U+FFFD, which the rasterizer draws for any character a face lacks.
# Hinting goes (stb_truetype runs no hinting programs), and so do the tables it never reads; the
# outlines and the kerning are the full faces' own, so the page draws what the window draws.
# brev_font_subset(TARGET OUT_DIR) adds TARGET, which writes both subset faces into OUT_DIR, and sets
# BREV_FONT_SUBSET_FILES in the caller's scope. Without python3-fonttools, REQUIRED stops the
# configure; otherwise TARGET is not made and BREV_FONT_SUBSET_FILES is empty.
set(BREV_FONT_SOURCE_DIR /usr/share/fonts/truetype/dejavu)
set(BREV_FONT_SUBSET_UNICODES
  U+0020-007E U+00A0-017F U+0400-04FF
  U+00B7 U+00D7 U+2013 U+2014 U+2018-201E U+2022 U+2026 U+2116 U+20AC # punctuation the texts may use
  U+25B6 U+2699 U+2715 # the watch button's play mark, the settings gear, a house ad's close cross
  U+FFFD)

function(brev_font_subset target out_dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "REQUIRED" "" "")
  set(BREV_FONT_SUBSET_FILES "" PARENT_SCOPE)
  # Debian's python, whichever python3 comes first on the PATH: fonttools is its module.
  find_program(BREV_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  set(usable FALSE)
  if(BREV_SYSTEM_PYTHON)
    execute_process(COMMAND ${BREV_SYSTEM_PYTHON} -c "import fontTools.subset" RESULT_VARIABLE failed
                    OUTPUT_QUIET ERROR_QUIET)
    if(failed EQUAL 0)
      set(usable TRUE)
    endif()
  endif()
  if(NOT usable)
    if(arg_REQUIRED)
      message(FATAL_ERROR "fonttools is missing (python3-fonttools): scripts/deps.sh web")
    endif()
    message(STATUS "Font subset skipped (python3-fonttools missing): scripts/deps.sh window")
    return()
  endif()
  list(JOIN BREV_FONT_SUBSET_UNICODES "," unicodes)
  set(outputs "")
  foreach(face DejaVuSans.ttf DejaVuSans-Bold.ttf)
    add_custom_command(OUTPUT ${out_dir}/${face}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
      COMMAND ${BREV_SYSTEM_PYTHON} -m fontTools.subset ${BREV_FONT_SOURCE_DIR}/${face}
              --unicodes=${unicodes} --no-hinting --layout-features=kern --notdef-outline
              --drop-tables+=GSUB,GDEF,MATH,FFTM --output-file=${out_dir}/${face}
      DEPENDS ${BREV_FONT_SOURCE_DIR}/${face} ${PROJECT_SOURCE_DIR}/cmake/FontSubset.cmake
      COMMENT "Subsetting ${face}" VERBATIM)
    list(APPEND outputs ${out_dir}/${face})
  endforeach()
  add_custom_target(${target} DEPENDS ${outputs})
  set(BREV_FONT_SUBSET_FILES ${outputs} PARENT_SCOPE)
endfunction()
