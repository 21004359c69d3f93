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
# What SDL2 leaves out of X11: the broken connection to the display, and
# closing its message box from another thread.
wrap_pkg(x11 x11)
wrap_pkg(xcb xcb)
wrap_pkg(crypto libcrypto)
# Name lookups that a cancellation or a time-out can end.
wrap_pkg(cares libcares)
# FFmpeg's libraries, for the films.
wrap_pkg(avformat libavformat)
wrap_pkg(avcodec libavcodec)
wrap_pkg(avutil libavutil)
wrap_pkg(swscale libswscale)
wrap_pkg(swresample libswresample)

wrap_pkg(box2d box2d)

# Web pages: litehtml lays them out (it parses with gumbo), cairo draws them,
# Pango sets their text in fonts that fontconfig finds.
wrap_pkg(gumbo gumbo)
wrap_pkg(cairo cairo)
wrap_pkg(pango "pangocairo;pangofc")
wrap_pkg(fontconfig fontconfig)
# litehtml has no pkg-config file, and its CMake package gives the shared
# library no include folder.
find_library(LITEHTML_LIBRARY litehtml REQUIRED)
find_path(LITEHTML_INCLUDE_DIR litehtml/litehtml.h REQUIRED)
add_library(deps::litehtml UNKNOWN IMPORTED GLOBAL)
set_target_properties(deps::litehtml PROPERTIES
  IMPORTED_LOCATION ${LITEHTML_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${LITEHTML_INCLUDE_DIR}
  INTERFACE_LINK_LIBRARIES deps::gumbo)

find_package(GTest REQUIRED)
if(BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
