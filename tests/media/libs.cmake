target_link_libraries(test_${name} PRIVATE tav_media)
# The reference decoder the tests compare the engine's decoder with.
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
target_link_libraries(test_${name} PRIVATE PkgConfig::VORBISFILE)
