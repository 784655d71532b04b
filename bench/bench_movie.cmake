target_link_libraries(${name} PRIVATE tav_media)
# Four seconds of moving test pictures at 1920 x 1080, 25 frames a second.
set(BENCH_MOVIE ${CMAKE_CURRENT_BINARY_DIR}/movie_1080.mpg)
tav_movie(OUTPUT ${BENCH_MOVIE} SIZE 1920x1080 SECONDS 4 BITRATE 12M
          SOURCE "testsrc2=s=1920x1080:r=25:d=4")
add_custom_target(bench_movie_file DEPENDS ${BENCH_MOVIE})
add_dependencies(${name} bench_movie_file)
target_compile_definitions(${name} PRIVATE BENCH_MOVIE="${BENCH_MOVIE}" FFMPEG_COMMAND="${FFMPEG_COMMAND}")
