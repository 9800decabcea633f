find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
pkg_check_modules(BENCH_SDL2 REQUIRED IMPORTED_TARGET sdl2)
target_link_libraries(bench_${name} PRIVATE graphics PkgConfig::BENCH_PIXMAN PkgConfig::BENCH_SDL2)
