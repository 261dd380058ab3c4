#pragma once

#include "model/Language.h"

#include <initializer_list>
#include <string>
#include <string_view>

// The messages of trafilane-sim, each in French and English. %1, %2... stand for the values
// given to CliText, in the same places in both languages.
enum class CliMsg {
    SeeHelp,
    OptionRequired,
    CommandRequired,
    ValueNotInRange,
    ValueRefused,
    ValueMissing,
    ArgumentUnexpected,
    OptionInvalid,
    TwoOnStandardOutput,
    IsCircuitFile,
    ConnectionErrorsListed,
    ConnectionErrorsSeeCommand,
    ObstaclesAfterEnd,
    LogNotOpened,
    SeedTold,
    LogNotOnStdout,
    StandardOutput,
    SummaryNotWritten,
    OneValueWithRun,
    TooManyRuns,
    TooManyRunsHint,
    OutFolderUnusable,
    RunFailed,
    TableNotWritten,
    StdoutNotWritable,
    UnknownNodeType,
    UnknownProperty,
    NotPropertyForm,
    NotIntegerInRange,
    PropertyGivenTwice,
    NotObstacleForm,
    TooManyObstacles,
    NotSeedOrRange,
    TooManySeeds,
    UnknownCommand,
    SaveStateSameAsOutput,
    SeedWithLoadState,
    StateOfOtherCircuit,
    StateRefused,
    ObstaclesBeforeState,
    StateNotWritten,
    SeriesNotWritten,
    HeatmapNotWritten,
    OptionSays,
    Count
};

// The text of `message` in `language` with %1, %2... replaced by `args` in order.
std::string CliText(Language language, CliMsg message,
                    std::initializer_list<std::string_view> args = {});
// The raw text with its placeholders (for the catalogue's own checks).
std::string_view CliTemplate(Language language, CliMsg message);
