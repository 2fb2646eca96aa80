# The layers the build enforces: the include check refuses each kind of stray include, and each layer's include
# folders hide what it may not use. Included by tests/CMakeLists.txt it adds the tests; run with -P it is one.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  add_test(NAME Layers.CheckRefusesIncludesThatCrossALayer
    COMMAND ${CMAKE_COMMAND} -DSKYCUT_RUN=refusals -DSKYCUT_CHECK=${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
      -DSKYCUT_FIXTURES=${CMAKE_CURRENT_LIST_DIR}/../fixtures/layers -P ${CMAKE_CURRENT_LIST_FILE})
  add_test(NAME Layers.TheRealTreeKeepsItsLayers
    COMMAND ${CMAKE_COMMAND} -DSKYCUT_SRC=${CMAKE_SOURCE_DIR}/src -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake)
  add_test(NAME Layers.IncludeFoldersHideWhatALayerMayNotUse
    COMMAND ${CMAKE_COMMAND} -DSKYCUT_RUN=hidden -DSKYCUT_CXX=${CMAKE_CXX_COMPILER}
      -DSKYCUT_LAYERS=${CMAKE_BINARY_DIR}/layers -DSKYCUT_FIXTURES=${CMAKE_CURRENT_LIST_DIR}/../fixtures/layers
      -P ${CMAKE_CURRENT_LIST_FILE})
  return()
endif()

if(SKYCUT_RUN STREQUAL "refusals")
  # The include check over a small tree of wrong includes fails, naming each one.
  execute_process(COMMAND ${CMAKE_COMMAND} -DSKYCUT_SRC=${SKYCUT_FIXTURES}/src -P ${SKYCUT_CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(all "${out}${err}")
  if(result EQUAL 0)
    message(FATAL_ERROR "the include check passed a tree of wrong includes:\n${all}")
  endif()
  set(expected
    "src/core/ReachesSdl.cpp: #include <SDL.h>: only src/platform/backend/sdl knows SDL"
    "src/platform/engine/ReachesGame.cpp: #include \"core/SaveKeys.h\": the platform never includes game code"
    "src/scenery/Climbs.cpp: #include \"../app/App.h\": climbs out of its folder"
    "src/scenery/Climbs.cpp: #include \"app/App.h\": only the executable includes its own headers"
    "src/platform/backend/headless/ReachesSdl.h: #include <SDL2/SDL.h>: only src/platform/backend/sdl knows SDL"
    "src/core/ReachesBrowser.cpp: #include <emscripten/html5.h>: only src/platform/backend/web and the browser's"
    "src/platform/backend/web/ReachesGame.cpp: #include \"core/SaveKeys.h\": the platform never includes game code"
    "src/platform/render/ChoosesWeb.cpp: #include \"platform/backend/web/WebWindow.h\": only the executable chooses"
    "8 include(s) cross a layer")
  foreach(line ${expected})
    string(FIND "${all}" "${line}" at)
    if(at LESS 0)
      message(FATAL_ERROR "expected \"${line}\" in:\n${all}")
    endif()
  endforeach()
  foreach(fine "src/app/Fine.cpp" "src/app/web/BrowserEntry.cpp" "<emscripten/emscripten.h>" "platform/engine/Log.h"
      "platform/render/Window.h")
    string(FIND "${all}" "${fine}" at)
    if(at GREATER_EQUAL 0)
      message(FATAL_ERROR "\"${fine}\" is allowed but was refused:\n${all}")
    endif()
  endforeach()
  return()
endif()

# Compiles a few one-line files with a layer's include folders: a header the layer may not use is not found,
# and the ones it may use are.
function(compile file view expect)
  set(flags)
  foreach(v ${view})
    list(APPEND flags -I${SKYCUT_LAYERS}/${v})
  endforeach()
  execute_process(COMMAND ${SKYCUT_CXX} -std=c++20 -fsyntax-only -DGLM_ENABLE_EXPERIMENTAL ${flags}
    ${SKYCUT_FIXTURES}/${file} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect STREQUAL "found" AND NOT result EQUAL 0)
    message(FATAL_ERROR "${file} with the ${view} view should compile:\n${out}${err}")
  elseif(expect STREQUAL "hidden")
    if(result EQUAL 0)
      message(FATAL_ERROR "${file} with the ${view} view compiled, but its include should not be found")
    endif()
    string(FIND "${err}" "No such file or directory" at)
    if(at LESS 0)
      message(FATAL_ERROR "${file} with the ${view} view failed for another reason:\n${out}${err}")
    endif()
  endif()
endfunction()

compile(PlatformIncludesGame.cpp "platform" hidden)
compile(GameIncludesSdl.cpp "game;platform" hidden)
compile(GameIncludesPlatform.cpp "game;platform" found)
compile(WebIncludesGame.cpp "web;platform" hidden)
compile(GameIncludesWeb.cpp "game;platform" hidden)
compile(WebIncludesPlatform.cpp "web;platform" found)
