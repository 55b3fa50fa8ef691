# Sourced by the scripts that run tests: sets $timing_tests, a ctest regular expression of the
# tests that watch the user-interface thread or race a real clock.
# Every test that measures how long the window went without being served, and those that wait on
# a clock while the machine is busy, by name.
timing=(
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
    # A client's repeated word that it is still at the close, against the window's limit.
    FormMainTest.AClientAskingItsUserIsWaitedForWithoutAWord
    # They step a simulated link as the stand-in server takes each step.
    CollectPageTest.
    # A table that leaves the network while its statistics are followed.
    StatisticToolsTest.LoggersAddedLaterHaveStatisticsAndDeletedOnesLoseThem
    # A collection killed the moment its records reach the user's file.
    DefaultNetwork/ProcessCollectRoadTest.AKilledCollection
    # A poll killed while it writes the file beside the one it replaces.
    DefaultNetwork/ProcessCollectRoadTest.AFileLeftByAKilledPoll
    # They count the update intervals a program sent from elsewhere takes to show on the page.
    FormMonitorTest.AProgramSentWhileThePageWatchesShowsWithinTwoIntervals
    MonitorPageTest.AProgramSentFromElsewhereShowsWithoutLeavingThePage
)
timing_tests="^($(IFS='|'; echo "${timing[*]}"))"
