# Starts the stand-alone program through scripts/screenshot.sh and checks that the picture
# shows a drawn window rather than an empty screen.
# Usage: cmake -DSCRIPT=<screenshot.sh> -DBUILD_DIR=<build dir> -DOUT=<png> -P StandaloneScreenshot.cmake

file(REMOVE "${OUT}")

execute_process(COMMAND "${SCRIPT}" "${BUILD_DIR}" "${OUT}" RESULT_VARIABLE result)

if(NOT result EQUAL 0)
    message(FATAL_ERROR "screenshot script failed: ${result}")
endif()

if(NOT EXISTS "${OUT}")
    message(FATAL_ERROR "no screenshot at ${OUT}")
endif()

execute_process(COMMAND identify -format "%k" "${OUT}" OUTPUT_VARIABLE colours RESULT_VARIABLE result)

# An empty screen has one colour; the window with its controls, text and knobs has thousands.
if(NOT result EQUAL 0 OR colours LESS 100)
    message(FATAL_ERROR "screenshot looks empty: '${colours}' colours")
endif()
