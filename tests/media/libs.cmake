target_link_libraries(test_${name} PRIVATE tav_media)
add_dependencies(test_${name} test_movies)
target_compile_definitions(test_${name} PRIVATE TEST_MOVIE="${TEST_MOVIE}")
# The reference decoder the tests compare the engine's decoder with.
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
target_link_libraries(test_${name} PRIVATE PkgConfig::VORBISFILE)
