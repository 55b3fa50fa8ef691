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

# The folder where the runs of the tests that record their text lookups write them, and the check
# of those lookups reads them (tests/controls).
set(ORVANE_STRING_LOOKUPS_DIR ${CMAKE_BINARY_DIR}/tests/string-lookups)

# orvane_test_folder(<folder> [RECURSE] [EXCLUDE <subfolder>] [RECORD_STRING_LOOKUPS]
#                    [DEPS <targets>...])
# One test executable per folder of tests/, labelled with the folder's name so that
# `ctest -L <folder>` runs one subsystem's tests alone. With RECURSE the tests of its subfolders
# join it: the tests of a library kept in subfolders mirror them. EXCLUDE keeps out a subfolder
# that builds a target of its own (a library the tests load, say). With RECORD_STRING_LOOKUPS the
# runs record the texts they look up, and the check that each has its translations follows them.
function(orvane_test_folder folder)
    cmake_parse_arguments(ARG "RECURSE;RECORD_STRING_LOOKUPS" "EXCLUDE" "DEPS" ${ARGN})
    set(glob GLOB)
    if(ARG_RECURSE)
        set(glob GLOB_RECURSE)
    endif()
    file(${glob} sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ARG_EXCLUDE}/")
    endif()
    set(target ${folder}_tests)
    add_executable(${target} ${sources})
    # Qt's test library for simulated input and signal spies only: waits and checks go through
    # tests/support.
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} test_support Qt6::Test)
    # The code under test keeps the build's optimization; the tests' own, mostly assertion macros
    # the optimizer spends a third of their compile time on, gain nothing from it.
    target_compile_options(${target} PRIVATE -O0)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set(recording)
    # The sanitizer build runs some of these folders' tests, without the check that reads them.
    if(ARG_RECORD_STRING_LOOKUPS AND NOT ORVANE_SANITIZE)
        target_sources(${target} PRIVATE
            ${CMAKE_SOURCE_DIR}/tests/support/lookups/RecordStringLookups.cpp)
        target_compile_definitions(${target} PRIVATE
            ORVANE_STRING_LOOKUPS_DIR="${ORVANE_STRING_LOOKUPS_DIR}")
        set(recording FIXTURES_REQUIRED StringLookups)
    endif()
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
        # One value per property: a list value would be split into separate property names.
        PROPERTIES LABELS ${folder} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                   ENVIRONMENT_MODIFICATION "ORVANE_BIN_DIR=set:${ORVANE_BIN_DIR}" ${recording}
        DISCOVERY_TIMEOUT 60
        # Parameter values print as raw bytes (pointers included): names stay "<case>/<n>".
        NO_PRETTY_VALUES)
endfunction()

# Sources that define a file-local name (in an unnamed namespace or static) which another source
# of the same target defines too, so that one batch of a unity build cannot hold both: they compile
# on their own. Named by file name, so that a file keeps its place when it moves to a subfolder.
# A new clash shows as a "redefinition" error naming both files; add one of them here, or better,
# share the definition.
set(ORVANE_UNBATCHED_SOURCES ResponsivenessTest.cpp ServerDataFilesTest.cpp)

# orvane_keep_out_of_batches(<folder>)
# Takes the sources named above out of the batches of every target under the folder.
function(orvane_keep_out_of_batches folder)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(sources ${target} SOURCES)
        foreach(source IN LISTS sources)
            get_filename_component(name ${source} NAME)
            if(name IN_LIST ORVANE_UNBATCHED_SOURCES)
                set_source_files_properties(${source} TARGET_DIRECTORY ${target}
                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            endif()
        endforeach()
    endforeach()
    get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(child IN LISTS children)
        orvane_keep_out_of_batches(${child})
    endforeach()
endfunction()
