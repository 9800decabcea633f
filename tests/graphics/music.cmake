# The sound tests play the sample sounds of the data builder, which encodes
# them with libvorbisenc; until the builder's library links here, its sound
# unit is compiled into the test program.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::VORBISENC)
  pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
endif()
target_sources(${test_target} PRIVATE ${PROJECT_SOURCE_DIR}/tools/SoundData.cpp)
target_link_libraries(${test_target} PRIVATE PkgConfig::VORBISENC)
