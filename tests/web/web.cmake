# The browser build played in headless Chromium. scripts/web.sh builds it and `npm ci --prefix tests/web` brings
# the browser driver; without either the test reports itself skipped.
find_program(SKYCUT_NODE node)
if(SKYCUT_NODE)
  add_test(NAME web.browser
    COMMAND ${SKYCUT_NODE} ${CMAKE_CURRENT_LIST_DIR}/web_test.mjs ${CMAKE_SOURCE_DIR}/build/web
      --shots ${CMAKE_BINARY_DIR}/web-test)
  set_tests_properties(web.browser PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()

# The web backend's WAV reader, on the desktop: the platform without the SDL backend, so that it is the one installed.
add_executable(web_wav_test ${CMAKE_CURRENT_LIST_DIR}/web_wav_test.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/backend/web/WebWav.cpp $<TARGET_OBJECTS:skycut_platform>)
target_link_libraries(web_wav_test PRIVATE skycut_platform GTest::gtest GTest::gtest_main)
gtest_discover_tests(web_wav_test DISCOVERY_TIMEOUT 60 TEST_PREFIX web.)
