# velor_layer_root(NAME OUT FOLDERS...)
# A folder of the build tree that shows only FOLDERS of the source tree (as
# symbolic links under their own paths), so that "commons/x.h" is found there
# and a folder a layer may not use is not found at all. OUT receives its path.
function(velor_layer_root name out)
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  foreach(folder ${ARGN})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# velor_library(NAME DIR [RECURSE] SEES folders... [LINK libs...])
# One static library per subsystem from the sources of one folder. Sources are
# globbed so that adding a component needs no edit here. The library and its
# users include from the folders it SEES (its own among them) and from no
# other: the layers below it, never those above (tools/check_layers.sh checks
# the rules the include path cannot express).
function(velor_library name dir)
  cmake_parse_arguments(ARG "RECURSE" "" "SEES;LINK" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  endif()
  velor_layer_root(${name} root ${ARG_SEES})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  else()
    # Nothing built here yet: an interface library keeps dependants linking.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${root})
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()

# velor_tests(NAME DIR [RECURSE] LINK libs...)
# Test sources of one folder (recursive). Files named *_desktop_test.cpp need a
# display and a sound server: they go into NAME_desktop, labelled "desktop", so
# that test.sh starts Xvfb and PulseAudio only when such tests exist. Each
# takes one "desktop" resource: test.sh gives ctest a few private desktops and
# each desktop test runs alone on the one it was given. The
# labels name the suite too ("unit:NAME", "desktop:NAME"; ctest -L takes a
# pattern), so that a run can pick suites.
function(velor_tests name dir)
  cmake_parse_arguments(ARG "RECURSE" "" "LINK" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE all CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  else()
    file(GLOB all CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  endif()
  file(GLOB support CONFIGURE_DEPENDS ${dir}/support/*.cpp)
  set(plain "")
  set(desktop "")
  foreach(f ${all})
    if(f MATCHES "_desktop_test\\.cpp$")
      list(APPEND desktop ${f})
    else()
      list(APPEND plain ${f})
    endif()
  endforeach()
  if(plain)
    add_executable(${name} ${plain} ${support})
    target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "unit:${name}" TIMEOUT 120)
  endif()
  if(desktop)
    add_executable(${name}_desktop ${desktop} ${support} ${PROJECT_SOURCE_DIR}/tests/support/desktop/display_required.cpp)
    target_link_libraries(${name}_desktop PRIVATE ${ARG_LINK} GTest::gtest GTest::gtest_main PkgConfig::X11)
    target_include_directories(${name}_desktop PRIVATE ${PROJECT_SOURCE_DIR})
    set_target_properties(${name}_desktop PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${name}_desktop DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "desktop:${name}" TIMEOUT 300 RESOURCE_GROUPS desktop:1)
  endif()
  # NAME_all builds both programs (a run of selected suites builds only those).
  set(built "")
  if(plain)
    list(APPEND built ${name})
  endif()
  if(desktop)
    list(APPEND built ${name}_desktop)
  endif()
  if(built)
    add_custom_target(${name}_all DEPENDS ${built})
  endif()
endfunction()

# Adds every child folder of the current one that has a CMakeLists.txt.
macro(velor_add_child_folders)
  file(GLOB _children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(_child ${_children})
    if(IS_DIRECTORY ${_child} AND EXISTS ${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()
