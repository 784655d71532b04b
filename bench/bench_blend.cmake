pkg_check_modules(BENCH_SDL2 REQUIRED IMPORTED_TARGET sdl2)
target_link_libraries(${name} PRIVATE tav_render PkgConfig::BENCH_SDL2)
