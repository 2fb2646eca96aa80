# Fails, naming them, when test files are not named snake_case_test.cpp (MISNAMED lists them). Run with -P;
# tests/CMakeLists.txt also includes every tests/*/*.cmake, where this file adds nothing.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  return()
endif()
if(MISNAMED)
  string(REPLACE ";" "\n  " list "${MISNAMED}")
  message(FATAL_ERROR "test files are named snake_case_test.cpp; rename:\n  ${list}")
endif()
