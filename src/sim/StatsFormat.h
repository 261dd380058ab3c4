#pragma once

#include "sim/SimTypes.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

// The texts of the run statistics: the status pane and the activity log. Numbers are formatted
// without the C library's locale, which the application takes from the environment: a French
// locale would otherwise turn "%1.2f" into "0,10" in the pane and leave the log's own
// replacement of "." by "," with nothing to do.

// The statistics pane's string, used as it stands.
inline constexpr std::string_view StatisticsFormat =
    "Temps %d   Voitures %d   Débit %1.2f, %1.2f   Refusé %1.2f, %1.2f   Trajet %1.1f, %1.1f";
inline constexpr std::string_view LogLineFormat = "%d;%d;%d;%d;%d;%d;%d;%1.1f;%1.2f\r\n";

using FormatArg = std::variant<std::int64_t, double>;

// printf for the two conversions these texts use: "%d" (an integer) and "%W.Pf" (double), with an
// optional width W and precision P, rounding exactly as printf does; "%%" gives "%". A missing or
// mismatched argument prints nothing for its conversion.
std::string FormatNumbers(std::string_view format, std::initializer_list<FormatArg> args);

// The batch figures of a tick of `steps` steps (at least 1) from `before` to `after`: stores the
// three rates into `after`.
void ComputeBatchRates(const SimStats& before, SimStats& after, int steps);
// The mean number of cars present at the start of the batch's steps, in integer division.
int AverageCars(std::int64_t carSum, int steps);

// One line of the activity log, decimal commas, ending in CR LF.
std::string FormatLogLine(const SimStats& before, const SimStats& after, int averageCars);

// The statistics pane of a running simulation; decimal point.
std::string FormatStatisticsText(const SimStats& stats, int carCount,
                                 std::string_view format = StatisticsFormat);
