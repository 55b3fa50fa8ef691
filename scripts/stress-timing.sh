#!/usr/bin/env bash
# Runs the tests that watch the user-interface thread over and over beside a processor load of
# twice the processors they may use, to show that they hold on a loaded machine. Not part of CI:
# it takes about twenty minutes. Run it after changing one of those tests or the stall watchdog.
#   ORVANE_STRESS_CPUS   processors for the tests and the load, as taskset takes them (all)
#   ORVANE_STRESS_RUNS   rounds (20)
#   ORVANE_STRESS_ONLY   a regular expression of test names to run instead of the list below
# Needs `stress` (apt-get install stress) and a build in build/ (or $ORVANE_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$root/build}
cpus=${ORVANE_STRESS_CPUS:-0-$(($(nproc --all) - 1))}
runs=${ORVANE_STRESS_RUNS:-20}
count=$(taskset -c "$cpus" nproc)

# Every test that measures how long the window went without being served, and those that wait on
# a clock while the machine is busy, by name.
tests=(
    FormMainTest.ShowsTheDataloggersInNameOrderAndClosesInOrder
    ConnectionTest.ConnectsWithTheWaitMessageAndCountsTheTimeConnected
    FormMonitorTest.SixtyCellsOfAWideTableUpdateWithoutStallingTheWindow
    MonitorPageTest.TheTabShowsLiveValuesUntilTheConnectionEnds
    CalibrationWizardTest.AnOffsetOnOneElementRefusesTextThatIsNoNumber
    PortsFlagsTest.LampsFollowTheLoggerAndAClickSwitchesTheValueThere
    StatusChecksTest.ACheckWithoutErrorsShowsNothingAndAUserLookShowsTheWindow
    WizardLinkPagesTest.ALoggerThatFallsSilentIsGivenUpWithinTheLimitAndTheWindowStaysUsable
    GenericInputs.TypingIntoALargeSensorKeepsTheWindowAnswering
    MathScreenTarbasic.TheWindowStaysLiveWhileThePrecompilerRuns
    OldProgramOpen.ALargeFileOpensWithoutHoldingTheWindow
    OutputScreenTest.ATableOfThreeHundredRowsNeverHoldsTheWindowUp
    StallWatchdog.SeesTheThreadHeldUp
    Responsiveness.
    ResultsPage.ASlowPrecompilerKeepsTheWindowLiveAndFinishCannotStartTwice
    ResultsPage.FinishAndSaveKeepTheWindowLiveWhileAnotherProcessWritesHeavily
    ResultsSend.
    SendEndToEnd.
    PrecompilerRun.TheWindowsStayLiveButDeafWhileItRuns
    DownloadTest.
    # They race a real clock: heartbeats and their watchdog, the reconnect, a timer whose handler
    # outlasts its interval, a message's shortest time on screen.
    SockConnectionTest.SilentServerTripsTheWatchdog
    SockConnectionTest.AnsweredHeartbeatsKeepTheConnection
    SockConnectionTest.TrafficPostponesTheHeartbeat
    SockConnectionTest.BackPressureStopsReadingWithoutLosingAnything
    SockConnectionFlood.
    ServerConnectionTest.LostConnectionIsReportedAndReconnectedAfterTheInterval
    VmrTimerTest.RepeatsWithExactlyOnePendingEvent
    TimedMessageTest.
    # They step a simulated link as the stand-in server takes each step.
    CollectPageTest.
    # A table that leaves the network while its statistics are followed.
    StatisticToolsTest.LoggersAddedLaterHaveStatisticsAndDeletedOnesLoseThem
    # A collection killed as it begins.
    DefaultNetwork/ProcessCollectRoadTest.AKilledCollection
)
regex=${ORVANE_STRESS_ONLY:-"^($(IFS='|'; echo "${tests[*]}"))"}

# In a process group of its own, so that its workers end with it.
setsid taskset -c "$cpus" stress --cpu $((2 * count)) --quiet &
load=$!
trap 'kill -- -$load' EXIT
failed=0
for run in $(seq "$runs"); do
    echo "== round $run of $runs, load of $((2 * count)) beside $count processors ($cpus)"
    (cd "$build" && QT_QPA_PLATFORM=offscreen taskset -c "$cpus" \
        ctest --output-on-failure -j "$count" -R "$regex") || failed=$((failed + 1))
done
echo "== $failed of $runs rounds failed"
[ "$failed" -eq 0 ]
