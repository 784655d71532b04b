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
