# tav_library(NAME folder DEPS libs...): one static library from every .cpp of a folder
# and its sub-folders, except sub-folders with a CMakeLists.txt of their own (another library).
function(tav_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/main/")
  file(GLOB_RECURSE subs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(sub ${subs})
    get_filename_component(subdir ${sub} DIRECTORY)
    list(FILTER srcs EXCLUDE REGEX "^${subdir}/")
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# tav_movie(OUTPUT file SIZE WxH SECONDS s [BITRATE b] [SOURCE lavfi-graph]): an
# MPEG-1 system stream (MPEG-1 video, MPEG audio layer II, 44100 Hz stereo)
# made at build time by the ffmpeg command from generated pictures and a sine.
# The default picture is red over blue, split at half height.
find_program(FFMPEG_COMMAND ffmpeg REQUIRED)
function(tav_movie)
  cmake_parse_arguments(ARG "" "OUTPUT;SIZE;SECONDS;BITRATE;SOURCE" "" ${ARGN})
  string(REPLACE "x" ";" dims ${ARG_SIZE})
  list(GET dims 0 w)
  list(GET dims 1 h)
  math(EXPR half "${h} / 2")
  if(NOT ARG_BITRATE)
    set(ARG_BITRATE 2M)
  endif()
  if(NOT ARG_SOURCE)
    set(ARG_SOURCE "color=c=red:s=${w}x${half}:r=25:d=${ARG_SECONDS}[a]\;color=c=blue:s=${w}x${half}:r=25:d=${ARG_SECONDS}[b]\;[a][b]vstack")
  endif()
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${FFMPEG_COMMAND} -nostdin -loglevel error -y
            -filter_complex "${ARG_SOURCE}[v]\;sine=f=440:r=44100:d=${ARG_SECONDS}:samples_per_frame=1152[s]"
            -map "[v]" -map "[s]" -c:v mpeg1video -b:v ${ARG_BITRATE} -g 12 -bf 2
            -c:a mp2 -ac 2 -ar 44100 -b:a 128k -f mpeg ${ARG_OUTPUT}
    COMMENT "Encoding the movie ${ARG_OUTPUT}")
endfunction()
