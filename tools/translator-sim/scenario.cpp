/*
 * Turns a scenario's TOML text into one PointRecipe per [[point]] table, and refuses the whole
 * file at the first bad table with its path, line and reason. ParseScenario allows only "point" at
 * the root and hands each table to ReadPoint. ReadPoint reads through a PointReader, which wraps
 * the table and writes the shared error. It checks point, unit, the generator name and the allowed
 * keys, and then dispatches on how the point is shown, to ReadNumberGenerator or
 * ReadTwoStateGenerator. After each table is read, a (point, unit) pair already given is refused.
 */
#include "scenario.h"

#include <array>
#include <cmath>
#include <optional>

#include "toml_file.h"
#include "units.h"

namespace translator_sim {
namespace {

// 366 days in seconds, which is 31 622 400, the longest period allowed.
constexpr double maxPeriodSeconds = 366.0 * 86400.0;
// The range for count points; measured points use lowestSetpoint and highestSetpoint instead.
constexpr double lowestCount = 0.0;
constexpr double highestCount = 999999.0;

struct GeneratorName {
    GeneratorType type;
    const char* name;
    // Unused slots stay empty, and ReadPoint skips empty entries so that they never match a key.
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

    // Always returns false, so callers can write "return Fail(...)" or "!required || Fail(...)".
    bool Fail(const toml::node& node, const std::string& why) {
        error_ = At(path_, node, why);
        return false;
    }

    // When a key is missing and not required, value is left untouched, so the caller's default
    // stays. value_exact<int64_t> accepts only an integer node, so 2.0 is refused.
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

    // Takes an integer or a float node as a double, and refuses infinity and NaN.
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

    // Gives the location for an error: the key's node, or the table itself when the key is absent.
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

// Pads to two digits: 7 gives "P07" and 12 gives "P12".
std::string PointName(int number) { return std::string(number < 10 ? "P0" : "P") + std::to_string(number); }

// Measured points are checked against the setpoint range and count points against 0 to 999999.
// constant needs only value, and toggle is refused. The other generators need min below max.
// random-walk adds step and start, while ramp and sine add period.
bool ReadNumberGenerator(PointReader& in, const MonitorPoint& shown, PointRecipe& recipe) {
    const bool measured = shown.show == PointShow::measured;
    const double low = measured ? lowestSetpoint : lowestCount;
    const double high = measured ? highestSetpoint : highestCount;
    const std::string range = measured ? "from -999.9 to 9999.9" : "from 0 to 999999";
    // Returns true, or the false from Fail, so that it can be chained with &&.
    auto inRange = [&](std::string_view key, double value) {
        return (value >= low && value <= high) ||
               in.Fail(in.NodeOr(key), PointName(recipe.point) + " shows " + std::string(key) + " " + range);
    };
    switch (recipe.type) {
        case GeneratorType::constant: return in.Number("value", true, recipe.value) && inRange("value", recipe.value);
        case GeneratorType::toggle:
            return in.Fail(in.NodeOr("generator"), "toggle is for two-state points; " + PointName(recipe.point) +
                                                       " shows a number (constant, ramp, sine, random-walk)");
        case GeneratorType::ramp:
        case GeneratorType::sine:
        case GeneratorType::randomWalk: break;
    }
    if (!in.Number("min", true, recipe.min) || !in.Number("max", true, recipe.max)) return false;
    if (!inRange("min", recipe.min) || !inRange("max", recipe.max)) return false;
    if (recipe.min >= recipe.max) return in.Fail(in.NodeOr("max"), "'max' must be above 'min'");
    if (recipe.type == GeneratorType::randomWalk) {
        if (!in.Number("step", true, recipe.step)) return false;
        if (recipe.step <= 0.0 || recipe.step > recipe.max - recipe.min) {
            return in.Fail(in.NodeOr("step"), "'step' must be above 0 and at most max - min");
        }
        // Set before the read because Number leaves value untouched when the optional key is
        // absent, so start defaults to the midpoint: min 43.5 and max 46.5 give 45.0.
        recipe.value = (recipe.min + recipe.max) / 2.0;
        if (!in.Number("start", false, recipe.value)) return false;
        if (recipe.value < recipe.min || recipe.value > recipe.max) {
            return in.Fail(in.NodeOr("start"), "'start' must lie from min to max");
        }
        return true;
    }
    // Only ramp and sine get here.
    if (!in.Number("period", true, recipe.periodSeconds)) return false;
    if (recipe.periodSeconds <= 0.0 || recipe.periodSeconds > maxPeriodSeconds) {
        return in.Fail(in.NodeOr("period"), "'period' takes seconds above 0, at most a year");
    }
    return true;
}

// constant requires value to be one of the point's two words. toggle reads an optional start,
// which defaults to setWord, and a required period.
bool ReadTwoStateGenerator(PointReader& in, const MonitorPoint& shown, PointRecipe& recipe) {
    const std::string words = "'" + shown.setWord + "' or '" + shown.clearWord + "'";
    const char* key = recipe.type == GeneratorType::toggle ? "start" : "value";
    if (recipe.type != GeneratorType::constant && recipe.type != GeneratorType::toggle) {
        return in.Fail(in.NodeOr("generator"),
                       PointName(recipe.point) + " shows " + words + ": it takes constant or toggle");
    }
    recipe.word = shown.setWord;
    if (!in.Text(key, recipe.type == GeneratorType::constant, recipe.word)) return false;
    if (recipe.word != shown.setWord && recipe.word != shown.clearWord) {
        return in.Fail(in.NodeOr(key), PointName(recipe.point) + " shows " + words);
    }
    if (recipe.type == GeneratorType::constant) return true;
    if (!in.Number("period", true, recipe.periodSeconds)) return false;
    if (recipe.periodSeconds <= 0.0 || recipe.periodSeconds > maxPeriodSeconds) {
        return in.Fail(in.NodeOr("period"), "'period' takes seconds above 0, at most a year");
    }
    return true;
}

bool ReadPoint(const toml::table& table, const std::string& path, int unitCount,
               const std::vector<MonitorPoint>& shownPoints, PointRecipe& recipe, std::string& error) {
    PointReader in(table, path, error);
    // Reset so that keys absent from this table keep their defaults. unit stays 0 when absent,
    // which stands for every unit.
    recipe = PointRecipe{};
    // The table's line, kept for the duplicate message.
    recipe.line = static_cast<int>(table.source().begin.line);
    std::string name;
    // point must lie from 1 to monitorPointCount, and an optional unit from 1 to unitCount.
    if (!in.Integer("point", 1, monitorPointCount, true, recipe.point) ||
        !in.Integer("unit", 1, unitCount, false, recipe.unit) || !in.Text("generator", true, name)) {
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
    recipe.type = generator->type;
    // Every key besides the three common ones must be listed for this generator; the error points
    // at the bad key.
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
    // point is at least 1 here, so point - 1 indexes the shown points.
    const MonitorPoint& shown = shownPoints[static_cast<std::size_t>(recipe.point - 1)];
    switch (shown.show) {
        case PointShow::measured:
        case PointShow::count: return ReadNumberGenerator(in, shown, recipe);
        case PointShow::twoState: return ReadTwoStateGenerator(in, shown, recipe);
        // Text points fall through to the refusal below.
        case PointShow::text: break;
    }
    return in.Fail(in.NodeOr("point"),
                   PointName(recipe.point) + " (" + shown.label + ") shows a text; it takes no generator");
}

}  // namespace

bool ParseScenario(std::string_view text, const std::string& path, int unitCount, std::vector<PointRecipe>& recipes,
                   std::string& error) {
    recipes.clear();
    toml::table root;
    if (!ParseTomlText(text, path, root, error) || !OnlyKnownKeys(root, {"point"}, path, error)) return false;
    const toml::node* points = root.get("point");
    // A file without [[point]] gives no recipes and is accepted.
    if (points == nullptr) return true;
    const toml::array* list = points->as_array();
    // Also refuses a plain array and a single [point] table.
    if (list == nullptr || !list->is_array_of_tables()) {
        error = At(path, *points, "'point' must be tables: [[point]]");
        return false;
    }
    // One sample unit, numbered 1, supplies how each point is shown, and that is used for recipes
    // of every unit.
    UnitState anyUnit;
    anyUnit.number = 1;
    const std::vector<MonitorPoint> shownPoints = MonitorPoints(anyUnit);
    for (const toml::node& node : *list) {
        PointRecipe recipe;
        // as_table is non-null here because is_array_of_tables was checked.
        if (!ReadPoint(*node.as_table(), path, unitCount, shownPoints, recipe, error)) return false;
        // Unit 0 (every unit) and unit 2 for the same point are different pairs, so both are
        // accepted.
        for (const PointRecipe& earlier : recipes) {
            if (earlier.point == recipe.point && earlier.unit == recipe.unit) {
                error = path + ":" + std::to_string(recipe.line) + ": " + PointName(recipe.point) +
                        (recipe.unit == 0 ? " of every unit" : " of unit " + std::to_string(recipe.unit)) +
                        " already has a generator (line " + std::to_string(earlier.line) + ")";
                return false;
            }
        }
        recipes.push_back(recipe);
    }
    return true;
}

bool LoadScenario(const std::string& path, int unitCount, std::vector<PointRecipe>& recipes, std::string& error) {
    std::string text;
    return ReadSmallFile(path, text, error) && ParseScenario(text, path, unitCount, recipes, error);
}

}  // namespace translator_sim
