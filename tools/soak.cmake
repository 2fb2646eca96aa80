# The soak: the autoplayer through hundreds of levels and menu trips in one engine (tools/soak.sh runs it in
# the sanitizer build). Not a test: it runs for a long time.
add_executable(skycut_soak ${CMAKE_CURRENT_LIST_DIR}/soak/main.cpp ${CMAKE_CURRENT_LIST_DIR}/autoplay/Autoplayer.cpp)
target_include_directories(skycut_soak PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(skycut_soak PRIVATE skycut_core)
