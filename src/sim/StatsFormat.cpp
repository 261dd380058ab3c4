/*
 * Turns run statistics into text without the C library's locale. FormatNumbers walks a printf-like
 * format, reads an optional width and precision, and takes the arguments in order, one per
 * conversion. Integers go through std::to_chars and are right-aligned with spaces. Doubles are
 * written in fixed notation with the precision capped. The batch-rate and text helpers take the
 * differences or ratios of statistics snapshots and pass them to FormatNumbers.
 */
#include "sim/StatsFormat.h"

#include <algorithm>
#include <charconv>
#include <cstddef>

namespace {

// Largest fixed text of a double: 309 digits before the point, the point, the decimals, a sign.
constexpr std::size_t FixedBufferSize = 400;
// The cap keeps the worst case within the buffer: 309 digits, the point, 60 decimals and a sign
// make 371 bytes, under 400.
constexpr int MaxPrecision = 60;

// Text longer than the width is appended whole, never cut: "123" at width 1 stays "123".
void AppendPadded(std::string& out, std::string_view text, int width) {
    if (static_cast<int>(text.size()) < width)
        out.append(static_cast<std::size_t>(width) - text.size(), ' ');
    out.append(text);
}

void AppendInt(std::string& out, std::int64_t value, int width) {
    char buf[24];
    // 24 bytes hold any int64 with its sign, at most 20 characters, so the conversion cannot fail.
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    AppendPadded(out, std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)), width);
}

// std::to_chars with a precision gives the correctly rounded decimal text, as glibc's printf.
void AppendFixed(std::string& out, double value, int precision, int width) {
    char buf[FixedBufferSize];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                                   std::min(precision, MaxPrecision));
    // On failure nothing is appended, not even the padding.
    if (res.ec != std::errc{})
        return;
    AppendPadded(out, std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)), width);
}

int ReadNumber(std::string_view format, std::size_t& i) {
    int n = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        // The clamp at 1000 keeps a long run of digits from overflowing: "99999" goes 9, 99, 999,
        // then 9999 clamps to 1000 and stays there.
        n = std::min(n * 10 + (format[i] - '0'), 1000);
        ++i;
    }
    return n;
}

} // namespace

std::string FormatNumbers(std::string_view format, std::initializer_list<FormatArg> args) {
    std::string out;
    out.reserve(format.size() + 32);
    const FormatArg* arg = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // A '%' as the last character is copied as it stands.
        if (c != '%' || i + 1 >= format.size()) {
            out.push_back(c);
            continue;
        }
        ++i;
        if (format[i] == '%') {
            out.push_back('%');
            continue;
        }
        const int width = ReadNumber(format, i);
        int precision = 6;
        if (i < format.size() && format[i] == '.') {
            ++i;
            precision = ReadNumber(format, i);
        }
        // A format that ends inside a conversion, such as "%5", stops the output there and takes
        // no argument.
        if (i >= format.size())
            break;
        // Any conversion letter other than d or f still takes an argument, and prints nothing for
        // it.
        const FormatArg* value = arg != args.end() ? arg++ : nullptr;
        if (format[i] == 'd') {
            if (value != nullptr && std::holds_alternative<std::int64_t>(*value))
                AppendInt(out, std::get<std::int64_t>(*value), width);
        } else if (format[i] == 'f') {
            if (value != nullptr && std::holds_alternative<double>(*value))
                AppendFixed(out, std::get<double>(*value), precision, width);
        }
    }
    return out;
}

void ComputeBatchRates(const SimStats& before, SimStats& after, int steps) {
    // 32-bit float arithmetic, as the figures are stored.
    const float time = static_cast<float>(std::max(steps, 1));
    after.batchGenerationRate = static_cast<float>(after.generated - before.generated) / time;
    after.batchRefusalRate = static_cast<float>(after.refused - before.refused) / time;
    const std::int64_t arrived = after.arrived - before.arrived;
    after.batchMeanTrip =
        arrived == 0
            ? 0.0f
            : static_cast<float>(after.tripTimeTotal - before.tripTimeTotal) /
                  static_cast<float>(arrived);
}

int AverageCars(std::int64_t carSum, int steps) {
    // With carSum 25 over 4 steps, the result is 6.
    return static_cast<int>(carSum / std::max(steps, 1));
}

std::string FormatLogLine(const SimStats& before, const SimStats& after, int averageCars) {
    std::string line = FormatNumbers(
        LogLineFormat,
        {before.time, after.generated, std::int64_t{averageCars}, after.generated - before.generated,
         after.arrived - before.arrived, after.obstaclesPresent - before.obstaclesPresent,
         after.obstaclesAdded - before.obstaclesAdded, static_cast<double>(after.batchMeanTrip),
         static_cast<double>(after.batchGenerationRate)});
    // Every point becomes a decimal comma; the log format has no other points.
    std::replace(line.begin(), line.end(), '.', ',');
    return line;
}

std::string FormatStatisticsText(const SimStats& stats, int carCount, std::string_view format) {
    // At time 0 the overall rates divide by 1 instead of 0.
    const double time = stats.time == 0 ? 1.0 : static_cast<double>(stats.time);
    const double meanTrip =
        stats.arrived == 0
            ? 0.0
            : static_cast<double>(stats.tripTimeTotal) / static_cast<double>(stats.arrived);
    return FormatNumbers(format, {stats.time, std::int64_t{carCount},
                                  static_cast<double>(stats.generated) / time,
                                  static_cast<double>(stats.batchGenerationRate),
                                  static_cast<double>(stats.refused) / time,
                                  static_cast<double>(stats.batchRefusalRate), meanTrip,
                                  static_cast<double>(stats.batchMeanTrip)});
}
