# Every third-party library, wrapped once as an imported target deps::<name>.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

function(wrap_pkg name module)
  pkg_check_modules(PKG_${name} REQUIRED IMPORTED_TARGET GLOBAL ${module})
  add_library(deps::${name} ALIAS PkgConfig::PKG_${name})
endfunction()

# The interpreter compiled as C++: its errors are C++ exceptions, so unwinding runs destructors.
wrap_pkg(lua lua5.1-c++)
wrap_pkg(png libpng)
wrap_pkg(zlib zlib)
wrap_pkg(mpg123 libmpg123)
wrap_pkg(openal openal)
wrap_pkg(gles glesv1_cm)
wrap_pkg(egl egl)
wrap_pkg(sdl2 sdl2)
wrap_pkg(crypto libcrypto)
# FFmpeg's libraries, for the films.
wrap_pkg(avformat libavformat)
wrap_pkg(avcodec libavcodec)
wrap_pkg(avutil libavutil)
wrap_pkg(swscale libswscale)
wrap_pkg(swresample libswresample)

wrap_pkg(box2d box2d)

find_package(GTest REQUIRED)
if(BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
