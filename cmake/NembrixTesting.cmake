find_package(GTest REQUIRED)
include(GoogleTest)

# nembrix_add_test(NAME source... [LIBS lib...]) makes one GoogleTest binary whose cases CTest runs
# one by one.
function(nembrix_add_test name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE libnembrix ${ARG_LIBS} GTest::gtest GTest::gmock
                          GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(${name} PRIVATE
        NEMBRIX_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
        NEMBRIX_SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()
