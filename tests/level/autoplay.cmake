# The level tests play every level with the autoplayer of tools/autoplay.
target_sources(skycut_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/autoplay/Autoplayer.cpp)
target_include_directories(skycut_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools)
