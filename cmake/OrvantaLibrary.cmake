# One library per source folder. Sources are globbed so that adding a file needs no CMake edit; a sub-folder
# with a CMakeLists.txt of its own is its own library and is left out.
# NO_WIDGETS: the build fails when a source includes a Qt Widgets header (the engines stay windowless).
function(orvanta_library name)
  cmake_parse_arguments(ARG "NO_WIDGETS" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  file(GLOB_RECURSE own_lists "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  foreach(list_file IN LISTS own_lists)
    get_filename_component(sub_dir "${list_file}" DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${sub_dir}/")
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(ARG_NO_WIDGETS)
    orvanta_no_widgets(${name} "${sources}")
  endif()
endfunction()

# A check run before the library compiles: any include of a header that Qt Widgets ships fails the build.
function(orvanta_no_widgets name sources)
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_sources.txt")
  string(REPLACE ";" "\n" lines "${sources}")
  file(WRITE "${list_file}" "${lines}\n")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${name}_no_widgets.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" -DSOURCES_FILE=${list_file} -DWIDGETS_DIR=${ORVANTA_WIDGETS_INCLUDE_DIR}
            -DGUI_DIR=${ORVANTA_GUI_INCLUDE_DIR}
            -DSTAMP=${stamp} -P "${PROJECT_SOURCE_DIR}/cmake/CheckNoWidgets.cmake"
    DEPENDS ${sources} "${PROJECT_SOURCE_DIR}/cmake/CheckNoWidgets.cmake"
    COMMENT "Checking ${name} for widget includes" VERBATIM)
  add_custom_target(${name}_no_widgets DEPENDS "${stamp}")
  add_dependencies(${name} ${name}_no_widgets)
endfunction()

# One test executable per library: every *.cpp under tests/<folder>/ (a sub-folder with its own CMakeLists.txt
# is its own executable).
function(orvanta_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  file(GLOB_RECURSE own_lists "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  foreach(list_file IN LISTS own_lists)
    get_filename_component(sub_dir "${list_file}" DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${sub_dir}/")
  endforeach()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} orvanta_testsupport GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    ORVANTA_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    ORVANTA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

# The soname of a shared library file, for a library that is opened on first use rather than linked.
function(orvanta_soname out library)
  execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${library}" OUTPUT_VARIABLE dump RESULT_VARIABLE dumped)
  string(REGEX MATCH "SONAME +([^ \n]+)" found "${dump}")
  if(NOT dumped EQUAL 0 OR NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "The soname of ${library} could not be read")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
