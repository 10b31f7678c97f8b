/*
 * Reads and writes the TOML file of per-unit setpoints and relay contacts. ParseStateText checks
 * every [[unit]] table through ReadUnit against a copy of the units, so the caller's vector
 * changes only when the whole text is accepted. StateText renders units back into the same layout,
 * and SaveStateFile writes that text to a sibling ".tmp" file, syncs it and renames it over the
 * target.
 */
#include "state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "toml_file.h"

namespace translator_sim {
namespace {

// Keys left out keep the unit's current values. A number with no matching unit is still checked,
// but its values are dropped, because read is copied back only when FindUnit found the unit.
bool ReadUnit(const toml::table& table, const std::string& path, std::vector<UnitState>& units, std::string& error) {
    if (!OnlyKnownKeys(table, {"number", "setpoints", "contacts"}, path, error)) return false;
    const toml::node* number = table.get("number");
    const std::optional<std::int64_t> address = number != nullptr ? number->value_exact<std::int64_t>() : std::nullopt;
    if (!address || *address < 1 || *address > maxUnits) {
        error = At(path, number != nullptr ? *number : table, "'number' takes a unit from 1 to 64");
        return false;
    }
    UnitState* unit = FindUnit(units, static_cast<int>(*address));
    UnitState read = unit != nullptr ? *unit : UnitState{};
    if (const toml::node* node = table.get("setpoints")) {
        const toml::array* list = node->as_array();
        if (list == nullptr || list->size() != read.setpoints.size()) {
            error = At(path, *node, "'setpoints' takes two numbers");
            return false;
        }
        for (std::size_t i = 0; i < read.setpoints.size(); ++i) {
            const toml::node& value = *list->get(i);
            const std::optional<double> setpoint = value.is_number() ? value.value<double>() : std::nullopt;
            // The negated range test also rejects NaN, which fails both comparisons.
            if (!setpoint || !(*setpoint >= lowestSetpoint && *setpoint <= highestSetpoint)) {
                error = At(path, value, "a setpoint is a number from -999.9 to 9999.9");
                return false;
            }
            read.setpoints[i] = *setpoint;
        }
    }
    if (const toml::node* node = table.get("contacts")) {
        const toml::array* list = node->as_array();
        if (list == nullptr || list->size() != read.contacts.size() ||
            !list->is_homogeneous(toml::node_type::boolean)) {
            error = At(path, *node, "'contacts' takes nine of true and false (contacts 0 to 8)");
            return false;
        }
        for (std::size_t i = 0; i < read.contacts.size(); ++i) read.contacts[i] = list->get(i)->value_or(false);
    }
    if (unit != nullptr) *unit = read;
    return true;
}

}  // namespace

bool ParseStateText(std::string_view text, const std::string& path, std::vector<UnitState>& units, std::string& error) {
    toml::table root;
    if (!ParseTomlText(text, path, root, error) || !OnlyKnownKeys(root, {"unit"}, path, error)) return false;
    const toml::node* node = root.get("unit");
    // A file with no [[unit]] tables is accepted and changes nothing.
    if (node == nullptr) return true;
    const toml::array* list = node->as_array();
    if (list == nullptr || !list->is_array_of_tables()) {
        error = At(path, *node, "'unit' must be tables: [[unit]]");
        return false;
    }
    std::vector<UnitState> read = units;
    for (const toml::node& unit : *list) {
        // as_table cannot be null here, since is_array_of_tables was checked above.
        if (!ReadUnit(*unit.as_table(), path, read, error)) return false;
    }
    units = read;
    return true;
}

bool LoadStateFile(const std::string& path, std::vector<UnitState>& units, std::string& error) {
    // Only ENOENT counts as absent; any other access failure, such as a permission error, falls
    // through to ReadSmallFile, which reports it.
    if (access(path.c_str(), F_OK) != 0 && errno == ENOENT) return true;
    std::string text;
    return ReadSmallFile(path, text, error) && ParseStateText(text, path, units, error);
}

std::string StateText(const std::vector<UnitState>& units) {
    std::string text = "# translator-sim: setpoints and relay contacts as the driver last wrote them\n";
    for (const UnitState& unit : units) {
        char setpoints[96];
        // %.10g prints up to ten significant digits with no trailing zeros, so 100.0 is written as
        // 100, which TOML reads back as an integer; ReadUnit takes any number, so it still loads.
        std::snprintf(setpoints, sizeof setpoints, "setpoints = [%.10g, %.10g]\n", unit.setpoints[0],
                      unit.setpoints[1]);
        text += "\n[[unit]]\nnumber = " + std::to_string(unit.number) + "\n" + setpoints + "contacts = [";
        for (std::size_t i = 0; i < unit.contacts.size(); ++i) {
            text += std::string(i == 0 ? "" : ", ") + (unit.contacts[i] ? "true" : "false");
        }
        text += "]\n";
    }
    return text;
}

bool SaveStateFile(const std::string& path, const std::vector<UnitState>& units, std::string& error) {
    const std::string temporary = path + ".tmp";
    const std::string text = StateText(units);
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + temporary + ": " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = write(fd, text.data() + done, text.size() - done);
        // EINTR retries the same write; a zero or failed write ends the loop, and the short count
        // then leaves synced false.
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        done += static_cast<std::size_t>(count);
    }
    const bool synced = done == text.size() && fsync(fd) == 0;
    // errno is captured before close can change it. The message uses that saved value when the
    // write or fsync failed, and the current errno when the rename failed.
    const int savedErrno = errno;
    close(fd);
    if (!synced || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(synced ? errno : savedErrno);
        // The temporary file is removed, and the previous state file is left as it was.
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace translator_sim
