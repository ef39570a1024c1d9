# Debian packages the build links against; tools/setup.sh installs them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_package(pugixml REQUIRED)
if(HUELINE_BENCH)
    find_package(benchmark REQUIRED)
endif()

# Tests that need Python run Debian's interpreter, which has PIL and numpy from setup.sh,
# never whichever python3 comes first on PATH.
set(HUELINE_PYTHON /usr/bin/python3 CACHE FILEPATH "Reference Python interpreter for tests")
execute_process(COMMAND ${HUELINE_PYTHON} -c "import PIL, numpy"
    RESULT_VARIABLE _py_status OUTPUT_QUIET ERROR_QUIET)
if(NOT _py_status EQUAL 0)
    message(FATAL_ERROR "${HUELINE_PYTHON} cannot import PIL and numpy: run tools/setup.sh "
                        "(packages python3-pil and python3-numpy)")
endif()

# OpenGL ES 2/3 and EGL (Mesa); FreeType and fontconfig for text.
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)

# SDL2_mixer (and SDL2 through it) for the host's sound on the audio device.
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
# ALSA, the library SDL plays through, only to keep its own error lines off stderr.
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)

# libcurl (OpenSSL flavour): the HTTP client's network transport.
pkg_check_modules(LIBCURL REQUIRED IMPORTED_TARGET libcurl)

# SDL2 for the desktop window (video, events, message boxes); Xlib for the window tests' probe,
# which finds and closes windows on their own Xvfb.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
