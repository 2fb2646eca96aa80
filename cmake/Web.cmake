# The game in a browser: WebGL2, Web Audio through OpenAL, saved progress in IndexedDB.
# Configured by scripts/web.sh with emcmake; SKYCUT_SQLITE_DIR names the folder holding sqlite3.c and sqlite3.h.

set(SKYCUT_SQLITE_DIR "" CACHE PATH "Folder with the SQLite amalgamation (sqlite3.c, sqlite3.h)")
if(NOT EXISTS "${SKYCUT_SQLITE_DIR}/sqlite3.c")
  message(FATAL_ERROR "SKYCUT_SQLITE_DIR must name a folder with sqlite3.c (scripts/web.sh fetches one)")
endif()

# Header-only libraries come from the build machine's Debian packages. Only their own folders are put on the
# include path: /usr/include itself holds the host's C library, which must never mix with the browser's.
set(SKYCUT_WEB_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${SKYCUT_WEB_HOST_HEADERS})
foreach(dir glm nlohmann)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing (scripts/install-deps.sh installs it)")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${SKYCUT_WEB_HOST_HEADERS}/${dir} SYMBOLIC)
endforeach()

set(SKYCUT_WEB_FONT_DIR /usr/share/fonts/truetype/dejavu)
foreach(font DejaVuSans.ttf DejaVuSans-Bold.ttf)
  if(NOT EXISTS ${SKYCUT_WEB_FONT_DIR}/${font})
    message(FATAL_ERROR "${SKYCUT_WEB_FONT_DIR}/${font} is missing (install fonts-dejavu-core)")
  endif()
endforeach()

# The store is the only SQLite user and the page has one thread; a single connection holds its lock for
# good, so the write-ahead log keeps its index in memory instead of a shared-memory file the browser's file
# system cannot map.
add_library(skycut_sqlite STATIC ${SKYCUT_SQLITE_DIR}/sqlite3.c)
target_include_directories(skycut_sqlite PUBLIC ${SKYCUT_SQLITE_DIR})
target_compile_definitions(skycut_sqlite PRIVATE
  SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DEFAULT_LOCKING_MODE=1
  SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_OMIT_DEPRECATED SQLITE_DQS=0)
target_compile_options(skycut_sqlite PRIVATE -w -Oz)

# The same layers as the desktop build, each compiled against its view of the tree, and the same include check
# before anything compiles (cmake/LayerViews.cmake): the web backend takes the SDL backend's place.
include(${CMAKE_SOURCE_DIR}/cmake/LayerViews.cmake)

include(CheckIncludeFileCXX)
set(CMAKE_REQUIRED_FLAGS -std=c++20)
check_include_file_cxx(coroutine SKYCUT_WEB_HAS_COROUTINE)
unset(CMAKE_REQUIRED_FLAGS)

# The platform: what every other layer builds on, with the settings they all share.
file(GLOB_RECURSE SKYCUT_WEB_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/*.cpp)
list(FILTER SKYCUT_WEB_PLATFORM_SOURCES EXCLUDE REGEX "/src/platform/backend/")
add_library(skycut_web_platform OBJECT ${SKYCUT_WEB_PLATFORM_SOURCES})
target_include_directories(skycut_web_platform PUBLIC ${SKYCUT_LAYERS}/platform)
target_include_directories(skycut_web_platform SYSTEM PUBLIC ${SKYCUT_WEB_HOST_HEADERS})
target_include_directories(skycut_web_platform SYSTEM PRIVATE /usr/include/stb)
if(NOT SKYCUT_WEB_HAS_COROUTINE)
  target_include_directories(skycut_web_platform SYSTEM PUBLIC ${CMAKE_SOURCE_DIR}/src/platform/backend/web/include)
endif()
target_compile_definitions(skycut_web_platform PUBLIC
  SKYCUT_ASSET_DIR="/assets" GLM_ENABLE_EXPERIMENTAL GL_GLEXT_PROTOTYPES)
target_compile_options(skycut_web_platform PUBLIC -Wall -Wextra -Werror -fexceptions)
target_link_libraries(skycut_web_platform PUBLIC skycut_sqlite)
add_dependencies(skycut_web_platform skycut_layer_check)

# The browser backend: canvas, page events, device services, saves and WAV decoding.
file(GLOB_RECURSE SKYCUT_WEB_BACKEND_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/backend/web/*.cpp)
add_library(skycut_web_backend OBJECT ${SKYCUT_WEB_BACKEND_SOURCES})
target_include_directories(skycut_web_backend PUBLIC ${SKYCUT_LAYERS}/web)
target_link_libraries(skycut_web_backend PUBLIC skycut_web_platform)

# The headless backend, which the driver's code names as on the desktop.
file(GLOB_RECURSE SKYCUT_WEB_HEADLESS_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/platform/backend/headless/*.cpp)
add_library(skycut_web_headless OBJECT ${SKYCUT_WEB_HEADLESS_SOURCES})
target_include_directories(skycut_web_headless PUBLIC ${SKYCUT_LAYERS}/headless)
target_link_libraries(skycut_web_headless PUBLIC skycut_web_platform)

# The game.
set(SKYCUT_WEB_GAME_GLOBS)
foreach(folder ${SKYCUT_GAME_FOLDERS})
  list(APPEND SKYCUT_WEB_GAME_GLOBS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
endforeach()
file(GLOB_RECURSE SKYCUT_WEB_GAME_SOURCES CONFIGURE_DEPENDS ${SKYCUT_WEB_GAME_GLOBS})
add_library(skycut_web_game OBJECT ${SKYCUT_WEB_GAME_SOURCES})
target_include_directories(skycut_web_game PUBLIC ${SKYCUT_LAYERS}/game)
target_link_libraries(skycut_web_game PUBLIC skycut_web_platform)

# The executable: the driver and scene start-up shared with the desktop, and the browser's entry point in place of
# the desktop's. It may use every layer; object libraries linked directly hand it their objects.
file(GLOB SKYCUT_WEB_APP_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/app/*.cpp ${CMAKE_SOURCE_DIR}/src/app/web/*.cpp)
list(FILTER SKYCUT_WEB_APP_SOURCES EXCLUDE REGEX "/src/app/(main|App)\\.cpp$")
add_executable(skycut_web ${SKYCUT_WEB_APP_SOURCES})
set_target_properties(skycut_web PROPERTIES OUTPUT_NAME index SUFFIX ".html")
target_include_directories(skycut_web PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(skycut_web PRIVATE skycut_web_platform skycut_web_backend skycut_web_headless skycut_web_game)

set(SKYCUT_WEB_DIR ${CMAKE_SOURCE_DIR}/src/platform/backend/web)
target_link_options(skycut_web PRIVATE
  -fexceptions
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFULL_ES3=1
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sENVIRONMENT=web -sMINIFY_HTML=0
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString,FS
  -sEXPORTED_FUNCTIONS=_main,_skycut_drive,_skycut_free
  -lopenal -lidbfs.js -lhtml5
  "SHELL:--shell-file ${SKYCUT_WEB_DIR}/shell.html"
  "SHELL:--pre-js ${SKYCUT_WEB_DIR}/pre.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${SKYCUT_WEB_FONT_DIR}/DejaVuSans.ttf@${SKYCUT_WEB_FONT_DIR}/DejaVuSans.ttf"
  "SHELL:--preload-file ${SKYCUT_WEB_FONT_DIR}/DejaVuSans-Bold.ttf@${SKYCUT_WEB_FONT_DIR}/DejaVuSans-Bold.ttf")
# The packed data is written at link time: a changed asset links the page again.
file(GLOB_RECURSE SKYCUT_WEB_ASSETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
set_property(TARGET skycut_web APPEND PROPERTY LINK_DEPENDS
  ${SKYCUT_WEB_DIR}/shell.html ${SKYCUT_WEB_DIR}/pre.js ${SKYCUT_WEB_ASSETS})
