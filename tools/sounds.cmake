# The sound generator encodes its samples with libvorbisenc.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::VORBISENC)
  pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
endif()
target_link_libraries(tools PUBLIC PkgConfig::VORBISENC)
