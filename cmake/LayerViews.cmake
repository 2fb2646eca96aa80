# The layers' include views, shared by the desktop build (src/CMakeLists.txt) and the browser build (Web.cmake).
#
# Each layer compiles against a view of the tree made in the build folder (<build>/layers/<layer>/) that links only
# the folders it may include, so an include that reaches the wrong way is not found. cmake/CheckLayers.cmake scans
# every include as part of the build for what a view cannot stop (system headers, "../").
set(SKYCUT_LAYERS ${CMAKE_BINARY_DIR}/layers)

# The platform's own modules (engine, data, render...) and the game's folders, found by looking, so that a new
# folder joins its layer by being made.
file(GLOB SKYCUT_PLATFORM_MODULES LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}/src
  CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/*)
list(FILTER SKYCUT_PLATFORM_MODULES INCLUDE REGEX "^platform/[A-Za-z0-9_]+$")
list(REMOVE_ITEM SKYCUT_PLATFORM_MODULES platform/backend)
file(GLOB SKYCUT_GAME_FOLDERS LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}/src
  CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*)
list(FILTER SKYCUT_GAME_FOLDERS INCLUDE REGEX "^[A-Za-z0-9_]+$")
list(REMOVE_ITEM SKYCUT_GAME_FOLDERS platform app)

# skycut_layer_view(<layer> <folder>...): <build>/layers/<layer>/<folder> links to src/<folder> for each folder.
function(skycut_layer_view layer)
  foreach(folder ${ARGN})
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/src/${folder})
      continue()
    endif()
    set(link ${SKYCUT_LAYERS}/${layer}/${folder})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${link})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${link} SYMBOLIC)
    endif()
  endforeach()
endfunction()

skycut_layer_view(platform ${SKYCUT_PLATFORM_MODULES})
skycut_layer_view(sdl platform/backend/sdl)
skycut_layer_view(headless platform/backend/headless)
skycut_layer_view(web platform/backend/web)
skycut_layer_view(game ${SKYCUT_GAME_FOLDERS})

# Every include of every layer checked on each build, before anything compiles.
add_custom_target(skycut_layer_check ALL
  COMMAND ${CMAKE_COMMAND} -DSKYCUT_SRC=${CMAKE_SOURCE_DIR}/src -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
  COMMENT "Checking that every include stays in its layer"
  VERBATIM)
