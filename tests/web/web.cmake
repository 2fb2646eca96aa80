# The browser build played in headless Chromium. scripts/web.sh builds it and `npm ci --prefix tests/web` brings
# the browser driver; without either the test reports itself skipped.
find_program(SKYCUT_NODE node)
if(SKYCUT_NODE)
  add_test(NAME web.browser
    COMMAND ${SKYCUT_NODE} ${CMAKE_CURRENT_LIST_DIR}/web_test.mjs ${CMAKE_SOURCE_DIR}/build/web
      --shots ${CMAKE_BINARY_DIR}/web-test)
  set_tests_properties(web.browser PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
