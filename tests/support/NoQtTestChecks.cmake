# Fails when a test uses one of Qt's test-library checks or waits. Inside a GoogleTest test they
# record a failure with Qt's test library and return, so the test still passes; tests wait and
# check through tests/support/WaitFor.h and GoogleTest's assertions. Run as cmake -DROOT=<tests> -P.
file(GLOB_RECURSE sources ${ROOT}/*.cpp ${ROOT}/*.h)
set(found "")
foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "Q(TRY_|COMPARE|VERIFY|FAIL|EXPECT_FAIL|SKIP)|QTest::qWait")
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        string(APPEND found "\n  ${source}: ${line}")
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "Qt test-library checks or waits in tests:${found}")
endif()
