# The sound generator: renders the game's clips. `cmake --build --preset release --target sounds` rewrites
# assets/sounds/ (the clips are committed; the build itself never touches the tree).
add_executable(skycut_soundgen
  ${CMAKE_CURRENT_LIST_DIR}/soundgen/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soundgen/Synth.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/audio/WavFile.cpp)
target_include_directories(skycut_soundgen PRIVATE ${CMAKE_SOURCE_DIR}/src)
add_custom_target(sounds
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_SOURCE_DIR}/assets/sounds
  COMMAND skycut_soundgen ${CMAKE_SOURCE_DIR}/assets/sounds
  DEPENDS skycut_soundgen
  COMMENT "Rendering assets/sounds/")
