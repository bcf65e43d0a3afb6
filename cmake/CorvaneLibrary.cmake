# One static library per source folder. The sources are globbed so that adding a
# file to a folder needs no edit here; CONFIGURE_DEPENDS re-globs on each build.
function(corvane_library name dir)
  cmake_parse_arguments(ARG "QT" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h")
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "/${dir}/${ex}/")
  endforeach()
  list(FILTER srcs INCLUDE REGEX ".*")
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(cpps)
    add_library(${name} STATIC ${srcs})
    set(scope PUBLIC)
  else()
    # A folder with no sources yet: a header-only (or empty) interface library.
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} ${scope} ${ARG_DEPS})
  if(ARG_QT)
    target_link_libraries(${name} ${scope} Qt6::Widgets Qt6::Svg)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# One GoogleTest executable per library, built from tests/<folder>.
# COST: ctest starts the tests of a higher cost first; the executables whose
# tests start cvtool many times (minutes each under the sanitizers) are given
# one, so that they do not start last and hold the whole run up at its end.
# NO_UNITY: the executable's files are always compiled one by one (their
# helpers share names, which one unit would not allow, or a file replaces the
# global allocation functions).
# LONG: GoogleTest filter patterns of the executable's longest tests, started
# before all others (the test of the longest run would otherwise decide when
# a stage ends), each group after the cost it is given.
function(corvane_test name dir)
  cmake_parse_arguments(ARG "QT;NO_UNITY" "COST" "DEPS;EXCLUDE;LONG" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "/${dir}/${ex}/")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${CORVANE_TEST_COMPILE_OPTIONS})
  if(CORVANE_TEST_UNITY_BATCH GREATER 0 AND NOT ARG_NO_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${CORVANE_TEST_UNITY_BATCH})
    # A test fixture in a file's anonymous namespace is one in an included
    # file to GCC once the file is compiled with others.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  target_compile_definitions(${name} PRIVATE
      CORVANE_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
      CORVANE_CVTOOL="$<TARGET_FILE:cvtool>"
      CORVANE_CVTOOL_SERVER=$<BOOL:${CORVANE_TEST_CVTOOL_SERVER}>)
  add_dependencies(${name} cvtool)
  # Each test carries its executable's name as a label, so that a stage can
  # run the tests of some executables through ctest (ctest -L).
  set(props LABELS ${name})
  if(ARG_QT)
    list(APPEND props ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  if(ARG_LONG)
    # A number among the patterns is the cost of those after it (1000 before
    # any), so that the longest tests of all executables start first; a test
    # is counted in the first group whose patterns match it.
    set(cost 1000)
    set(group "")
    set(taken "")
    foreach(item IN LISTS ARG_LONG ITEMS 0)
      if(item MATCHES "^[0-9]+$")
        if(group)
          list(JOIN group ":" filter)
          if(taken)
            list(JOIN taken ":" earlier)
            string(APPEND filter "-${earlier}")
          endif()
          gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${filter}" PROPERTIES ${props} COST ${cost})
          list(APPEND taken ${group})
          set(group "")
        endif()
        set(cost ${item})
      else()
        list(APPEND group "${item}")
      endif()
    endforeach()
    list(JOIN taken ":" long)
    set(rest TEST_FILTER "-${long}")
  endif()
  if(ARG_COST)
    list(APPEND props COST ${ARG_COST})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${rest} PROPERTIES ${props})
endfunction()
