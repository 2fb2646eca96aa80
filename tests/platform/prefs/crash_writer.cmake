# The crash test's writer: a separate program, so that the test can kill it in the middle of a write.
add_executable(prefs_crash_writer ${CMAKE_CURRENT_LIST_DIR}/CrashWriter.cpp)
target_include_directories(prefs_crash_writer PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(prefs_crash_writer PRIVATE skycut_core)
add_dependencies(skycut_tests prefs_crash_writer)
target_compile_definitions(skycut_tests PRIVATE SKYCUT_PREFS_CRASH_WRITER="$<TARGET_FILE:prefs_crash_writer>")
