target_link_libraries(${name} PRIVATE tav_media)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
target_link_libraries(${name} PRIVATE PkgConfig::VORBISFILE)
