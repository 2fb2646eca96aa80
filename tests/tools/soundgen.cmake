# The sound generator's synth is tested against the committed clips.
target_sources(skycut_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/soundgen/Synth.cpp)
target_include_directories(skycut_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools)
