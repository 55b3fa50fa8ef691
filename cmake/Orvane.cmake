# Build helpers shared by every folder.

# orvane_library(<name> [RECURSE] [EXCLUDE <subfolder>] [DEPS <targets>...])
# One static library per folder, from every .cpp beside the calling CMakeLists.txt, and with
# RECURSE also from its subfolders (a large folder keeps one subfolder per concern) except the
# one named by EXCLUDE (a program's own entry point, say).
# Headers are included as "folder/File.h" (or "folder/concern/File.h") from the source root.
function(orvane_library name)
    cmake_parse_arguments(ARG "RECURSE" "EXCLUDE" "DEPS" ${ARGN})
    set(glob GLOB)
    if(ARG_RECURSE)
        set(glob GLOB_RECURSE)
    endif()
    file(${glob} sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(${glob} headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ARG_EXCLUDE}/")
        list(FILTER headers EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ARG_EXCLUDE}/")
    endif()
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    target_compile_definitions(${name} PUBLIC ORVANE_VERSION="${PROJECT_VERSION}")
endfunction()

# orvane_test_folder(<folder> [RECURSE] [DEPS <targets>...])
# One test executable per folder of tests/, labelled with the folder's name so that
# `ctest -L <folder>` runs one subsystem's tests alone. With RECURSE the tests of its subfolders
# join it: the tests of a library kept in subfolders mirror them.
function(orvane_test_folder folder)
    cmake_parse_arguments(ARG "RECURSE" "" "DEPS" ${ARGN})
    set(glob GLOB)
    if(ARG_RECURSE)
        set(glob GLOB_RECURSE)
    endif()
    file(${glob} sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    set(target ${folder}_tests)
    add_executable(${target} ${sources})
    # Qt's test library for simulated input and signal spies only: waits and checks go through
    # tests/support.
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} test_support Qt6::Test)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
        # One value per property: a list value would be split into separate property names.
        PROPERTIES LABELS ${folder} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                   ENVIRONMENT_MODIFICATION "ORVANE_BIN_DIR=set:${ORVANE_BIN_DIR}"
        DISCOVERY_TIMEOUT 60
        # Parameter values print as raw bytes (pointers included): names stay "<case>/<n>".
        NO_PRETTY_VALUES)
endfunction()
