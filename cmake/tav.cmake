# tav_library(NAME [DEPS libs...] [PRIVATE_DEPS libs...]): one static library from every
# .cpp of a folder and its sub-folders, except sub-folders with a CMakeLists.txt of their
# own (another library). DEPS are the libraries its headers include (whoever links it gets
# them too), PRIVATE_DEPS those only its sources include. It exposes only its own folder's
# headers (tav_expose_folder), so an include of a library it does not declare fails to build.
function(tav_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/main/")
  file(GLOB_RECURSE subs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  set(subdirs "")
  foreach(sub ${subs})
    get_filename_component(subdir ${sub} DIRECTORY)
    list(FILTER srcs EXCLUDE REGEX "^${subdir}/")
    list(APPEND subdirs ${subdir})
  endforeach()
  add_library(${name} STATIC ${srcs})
  tav_expose_folder(${name} ${CMAKE_CURRENT_SOURCE_DIR} EXCLUDE ${subdirs})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# tav_expose_folder(TARGET folder [EXCLUDE sub-folders...]): the public include directory
# of TARGET is build/include/TARGET, which holds one link named after the folder's path in
# the source tree (build/include/tav_core/core -> <src>/core). "core/string.h" resolves
# through it and nothing beside the folder does. Sub-folders left out (libraries of their
# own, such as script/lib) are not reachable through it: the folder is then a directory of
# links to each of its other entries.
function(tav_expose_folder target folder)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${folder})
  set(include_dir ${PROJECT_BINARY_DIR}/include/${target})
  set(link ${include_dir}/${path})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT ARG_EXCLUDE)
    file(CREATE_LINK ${folder} ${link} SYMBOLIC)
  else()
    if(IS_SYMLINK ${link})
      file(REMOVE ${link})
    endif()
    file(MAKE_DIRECTORY ${link})
    file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${folder}/*)
    foreach(entry ${entries})
      if(NOT entry IN_LIST ARG_EXCLUDE)
        get_filename_component(entry_name ${entry} NAME)
        file(CREATE_LINK ${entry} ${link}/${entry_name} SYMBOLIC)
      endif()
    endforeach()
  endif()
  target_include_directories(${target} PUBLIC ${include_dir})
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
