#include "scenario.h"

#include <array>
#include <cmath>
#include <optional>

#include "toml_file.h"
#include "units.h"

namespace translator_sim {
namespace {

constexpr double maxPeriodSeconds = 366.0 * 86400.0;
constexpr double lowestCount = 0.0;
constexpr double highestCount = 999999.0;

struct GeneratorName {
    GeneratorType type;
    const char* name;
    std::array<std::string_view, 4> keys;  // beside unit, point and generator; "" where there are fewer
};

const GeneratorName generatorNames[] = {
    {GeneratorType::constant, "constant", {"value"}},
    {GeneratorType::ramp, "ramp", {"min", "max", "period"}},
    {GeneratorType::sine, "sine", {"min", "max", "period"}},
    {GeneratorType::randomWalk, "random-walk", {"min", "max", "step", "start"}},
    {GeneratorType::toggle, "toggle", {"period", "start"}},
};

// Reads one [[point]] table; path and error as for ParseScenario.
class PointReader {
  public:
    PointReader(const toml::table& table, const std::string& path, std::string& error)
        : table_(table), path_(path), error_(error) {}

    bool Fail(const toml::node& node, const std::string& why) {
        error_ = At(path_, node, why);
        return false;
    }

    bool Integer(std::string_view key, long low, long high, bool required, int& value) {
        const toml::node* node = table_.get(key);
        if (node == nullptr) return !required || Fail(table_, "'" + std::string(key) + "' is missing");
        const std::optional<std::int64_t> number = node->value_exact<std::int64_t>();
        if (!number || *number < low || *number > high) {
            return Fail(*node, "'" + std::string(key) + "' takes a whole number from " + std::to_string(low) + " to " +
                                   std::to_string(high));
        }
        value = static_cast<int>(*number);
        return true;
    }

    bool Number(std::string_view key, bool required, double& value) {
        const toml::node* node = table_.get(key);
        if (node == nullptr) return !required || Fail(table_, "'" + std::string(key) + "' is missing");
        const std::optional<double> number = node->is_number() ? node->value<double>() : std::nullopt;
        if (!number || !std::isfinite(*number)) return Fail(*node, "'" + std::string(key) + "' takes a number");
        value = *number;
        return true;
    }

    bool Text(std::string_view key, bool required, std::string& value) {
        const toml::node* node = table_.get(key);
        if (node == nullptr) return !required || Fail(table_, "'" + std::string(key) + "' is missing");
        if (!node->is_string()) return Fail(*node, "'" + std::string(key) + "' takes a text in quotes");
        value = node->value_or(std::string());
        return true;
    }

    const toml::node& NodeOr(std::string_view key) const {
        const toml::node* node = table_.get(key);
        return node != nullptr ? *node : table_;
    }
    const toml::table& Table() const { return table_; }

  private:
    const toml::table& table_;
    const std::string& path_;
    std::string& error_;
};

std::string PointName(int number) { return std::string(number < 10 ? "P0" : "P") + std::to_string(number); }

bool ReadNumberGenerator(PointReader& in, const MonitorPoint& shown, GeneratorSpec& spec) {
    const bool measured = shown.show == PointShow::measured;
    const double low = measured ? lowestSetpoint : lowestCount;
    const double high = measured ? highestSetpoint : highestCount;
    const std::string range = measured ? "from -999.9 to 9999.9" : "from 0 to 999999";
    auto inRange = [&](std::string_view key, double value) {
        return (value >= low && value <= high) ||
               in.Fail(in.NodeOr(key), PointName(spec.point) + " shows " + std::string(key) + " " + range);
    };
    switch (spec.type) {
        case GeneratorType::constant: return in.Number("value", true, spec.value) && inRange("value", spec.value);
        case GeneratorType::toggle:
            return in.Fail(in.NodeOr("generator"), "toggle is for two-state points; " + PointName(spec.point) +
                                                       " shows a number (constant, ramp, sine, random-walk)");
        case GeneratorType::ramp:
        case GeneratorType::sine:
        case GeneratorType::randomWalk: break;
    }
    if (!in.Number("min", true, spec.min) || !in.Number("max", true, spec.max)) return false;
    if (!inRange("min", spec.min) || !inRange("max", spec.max)) return false;
    if (spec.min >= spec.max) return in.Fail(in.NodeOr("max"), "'max' must be above 'min'");
    if (spec.type == GeneratorType::randomWalk) {
        if (!in.Number("step", true, spec.step)) return false;
        if (spec.step <= 0.0 || spec.step > spec.max - spec.min) {
            return in.Fail(in.NodeOr("step"), "'step' must be above 0 and at most max - min");
        }
        spec.value = (spec.min + spec.max) / 2.0;
        if (!in.Number("start", false, spec.value)) return false;
        if (spec.value < spec.min || spec.value > spec.max) {
            return in.Fail(in.NodeOr("start"), "'start' must lie from min to max");
        }
        return true;
    }
    if (!in.Number("period", true, spec.periodSeconds)) return false;
    if (spec.periodSeconds <= 0.0 || spec.periodSeconds > maxPeriodSeconds) {
        return in.Fail(in.NodeOr("period"), "'period' takes seconds above 0, at most a year");
    }
    return true;
}

bool ReadTwoStateGenerator(PointReader& in, const MonitorPoint& shown, GeneratorSpec& spec) {
    const std::string words = "'" + shown.setWord + "' or '" + shown.clearWord + "'";
    const char* key = spec.type == GeneratorType::toggle ? "start" : "value";
    if (spec.type != GeneratorType::constant && spec.type != GeneratorType::toggle) {
        return in.Fail(in.NodeOr("generator"),
                       PointName(spec.point) + " shows " + words + ": it takes constant or toggle");
    }
    spec.word = shown.setWord;
    if (!in.Text(key, spec.type == GeneratorType::constant, spec.word)) return false;
    if (spec.word != shown.setWord && spec.word != shown.clearWord) {
        return in.Fail(in.NodeOr(key), PointName(spec.point) + " shows " + words);
    }
    if (spec.type == GeneratorType::constant) return true;
    if (!in.Number("period", true, spec.periodSeconds)) return false;
    if (spec.periodSeconds <= 0.0 || spec.periodSeconds > maxPeriodSeconds) {
        return in.Fail(in.NodeOr("period"), "'period' takes seconds above 0, at most a year");
    }
    return true;
}

bool ReadPoint(const toml::table& table, const std::string& path, int unitCount,
               const std::vector<MonitorPoint>& shownPoints, GeneratorSpec& spec, std::string& error) {
    PointReader in(table, path, error);
    spec = GeneratorSpec{};
    spec.line = static_cast<int>(table.source().begin.line);
    std::string name;
    if (!in.Integer("point", 1, monitorPointCount, true, spec.point) ||
        !in.Integer("unit", 1, unitCount, false, spec.unit) || !in.Text("generator", true, name)) {
        return false;
    }
    const GeneratorName* generator = nullptr;
    for (const GeneratorName& entry : generatorNames) {
        if (name == entry.name) generator = &entry;
    }
    if (generator == nullptr) {
        return in.Fail(in.NodeOr("generator"),
                       "unknown generator '" + name + "' (constant, ramp, sine, random-walk, toggle)");
    }
    spec.type = generator->type;
    for (const auto& [key, node] : table) {
        const std::string_view word = key.str();
        if (word == "unit" || word == "point" || word == "generator") continue;
        bool known = false;
        for (const std::string_view allowed : generator->keys) known = known || (!allowed.empty() && word == allowed);
        if (!known) {
            error = At(path, key, "'" + std::string(word) + "' is not a key of " + name);
            return false;
        }
    }
    const MonitorPoint& shown = shownPoints[static_cast<std::size_t>(spec.point - 1)];
    switch (shown.show) {
        case PointShow::measured:
        case PointShow::count: return ReadNumberGenerator(in, shown, spec);
        case PointShow::twoState: return ReadTwoStateGenerator(in, shown, spec);
        case PointShow::text: break;
    }
    return in.Fail(in.NodeOr("point"),
                   PointName(spec.point) + " (" + shown.label + ") shows a text; it takes no generator");
}

}  // namespace

bool ParseScenario(std::string_view text, const std::string& path, int unitCount, std::vector<GeneratorSpec>& specs,
                   std::string& error) {
    specs.clear();
    toml::table root;
    if (!ParseTomlText(text, path, root, error) || !OnlyKnownKeys(root, {"point"}, path, error)) return false;
    const toml::node* points = root.get("point");
    if (points == nullptr) return true;
    const toml::array* list = points->as_array();
    if (list == nullptr || !list->is_array_of_tables()) {
        error = At(path, *points, "'point' must be tables: [[point]]");
        return false;
    }
    UnitState anyUnit;
    anyUnit.number = 1;
    const std::vector<MonitorPoint> shownPoints = MonitorPoints(anyUnit);
    for (const toml::node& node : *list) {
        GeneratorSpec spec;
        if (!ReadPoint(*node.as_table(), path, unitCount, shownPoints, spec, error)) return false;
        for (const GeneratorSpec& earlier : specs) {
            if (earlier.point == spec.point && earlier.unit == spec.unit) {
                error = path + ":" + std::to_string(spec.line) + ": " + PointName(spec.point) +
                        (spec.unit == 0 ? " of every unit" : " of unit " + std::to_string(spec.unit)) +
                        " already has a generator (line " + std::to_string(earlier.line) + ")";
                return false;
            }
        }
        specs.push_back(spec);
    }
    return true;
}

bool LoadScenario(const std::string& path, int unitCount, std::vector<GeneratorSpec>& specs, std::string& error) {
    std::string text;
    return ReadSmallFile(path, text, error) && ParseScenario(text, path, unitCount, specs, error);
}

}  // namespace translator_sim
