# The audio tests encode their own Ogg Vorbis sounds.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
target_link_libraries(${test_target} PRIVATE PkgConfig::VORBISENC)
