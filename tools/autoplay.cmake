# The autoplayer: plays levels of "GamePlay" through the stick and the E and Q keys. `skycut_autoplay` prints how
# each level goes (time to win, life left) and can take a picture mid-fight; the level tests play with it too.
add_executable(skycut_autoplay ${CMAKE_CURRENT_LIST_DIR}/autoplay/main.cpp ${CMAKE_CURRENT_LIST_DIR}/autoplay/Autoplayer.cpp)
target_include_directories(skycut_autoplay PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(skycut_autoplay PRIVATE skycut_core)
