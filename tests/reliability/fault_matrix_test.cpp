// The fault matrix over pseudo-terminals: for each target (a command and the
// exchange its faults hit), every fault of the simulator for both translator
// kinds. Each cell has a simulator and a station of its own and runs on its
// own thread, so that the cells' cold starts (two 3 s pauses each) overlap:
// one test case costs about one cold start plus its slowest command.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/driver_library.h"
#include "support/host_log.h"
#include "support/init_file.h"
#include "support/simulator_process.h"
#include "support/station.h"
#include "support/work_directory.h"

#include "fault_matrix.h"
#include "process_usage.h"
#include "summary.h"

namespace vorev_reliability {
namespace {

using namespace vorev_test;

constexpr std::int32_t kTimeoutUnits = 20;  // 200 ms
// The driver counts its time-out in tens of milliseconds: 20 units give 200 ms, and this
// millisecond figure is what WorstCaseMs scales into each command's time bound.
constexpr std::int64_t kTimeoutMs = kTimeoutUnits * 10;
// Every slot of a cell's host values is set to this before any read, so DifferingSlots can report
// "untouched" when a failed block read wrote nothing.
constexpr float kSentinel = -12345.0f;
constexpr int kUnit = 1;
constexpr float kSetpointValue = 47.5f;
// Indexed by kind: the YORK TALK kind and the XL kind each get a station number of their own, and
// each test writes one init file per number before any cell starts.
constexpr int kStationOfKind[2] = {1, 2};  // vorEV01.int: YORK TALK, vorEV02.int: XL

// Slots of unit 1's values as the simulator's monitor pages lay them out.
constexpr int kLeavingWaterSlot = 1;       // 44.2 F
// These three slots are checked only on a fault-free cell that succeeded, with the values the
// simulator lays out there, before that cell becomes its kind's reference.
constexpr int kSetpointSlot = 41;          // 44.0 F
constexpr int kChilledWaterFlowSlot = 71;  // 1000 GPM

// The test thread fills fault, kind, expected and judged; RunCell writes every other field on the
// cell's own thread, and they are read only after that thread is joined. result and portAfterClose
// start at values a passing cell cannot show, so a cell that stops early does not pass; values
// stays unset until RunCell fills it with the sentinel, after the simulator has started.
struct CellRun {
    const Fault* fault = nullptr;
    int kind = 0;
    Outcome expected{};
    Values judged = Values::kExact;
    bool simulatorStarted = false;
    std::int32_t coldStart = 0;
    std::int32_t preparation = 0;
    std::int32_t result = -1;
    std::int64_t ms = 0;
    int loggedOn = -1;
    int chillerOpen = -1;
    std::uint32_t port = 0;
    float values[LUM_VALUES_PER_BLOCK];
    std::int32_t closeResult = -1;
    std::uint32_t portAfterClose = 1;
    std::string log;
};

std::int64_t MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// Builds the simulator's single fault rule as KIND:RULE[:after=N][:once]; for example
// WarmStart_close on the XL with "slow" gives "close:delay:50:after=1". The fault "none" gives no
// rule at all. Where a kind's telegram kind is nullptr, the matrix gives that kind kNone, so its
// cell is dropped before this is called.
std::vector<std::string> SimulatorFaults(const Target& target, const Fault& fault, int kind) {
    if (fault.rule == nullptr) return {};
    std::string rule = std::string(kind == kXl ? target.xlKind : target.yorkTalkKind) + ":" + fault.rule;
    if (target.after > 0) rule += ":after=" + std::to_string(target.after);
    if (target.once) rule += ":once";
    return {rule};
}

// ColdStart is the only command that takes the device and the time-out; the switch write always
// sends kRunContact with 0. The -1 after the switch is reached only for a value outside the enum.
std::int32_t RunCommand(Station& station, Command command, const std::string& device, float* values) {
    switch (command) {
        case Command::kColdStart: return ColdStart(station, device, kTimeoutUnits);
        case Command::kWarmStart: return WarmStart(station);
        case Command::kEndLum: return EndLum(station);
        case Command::kCloseCom: return CloseCom(station);
        case Command::kBlockRead: return BlockRead(station, kUnit, values);
        case Command::kWriteSetpoint: return WriteSetpoint(station, kSetpointValue);
        case Command::kWriteSwitch: return WriteSwitch(station, kRunContact, 0.0f);
    }
    return -1;
}

// These three commands are run after a block read has logged on and opened the link. That read
// sends the "close" and "logoff" telegrams that a target's after=1 lets pass unharmed.
bool PreparedByBlockRead(Command command) {
    return command == Command::kWarmStart || command == Command::kEndLum || command == Command::kCloseCom;
}

// For the "cut" fault: ends the simulator in the middle of the faulted
// reply. The simulator notes in its transcript when the fault fires, just
// before the reply's first byte; 100 ms later, at 40 ms a byte, a few bytes
// are out and the rest are not. The cell's thread touches the simulator
// again only after it has joined this one.
std::thread CutLater(SimulatorProcess& simulator, const std::string& transcript, const Fault& fault) {
    // Without a cut the empty thread is not joinable, so RunCell skips the join.
    if (!fault.cut) return std::thread();
    // The simulator is captured by reference and the transcript by copy, so RunCell must join this
    // thread before its simulator goes out of scope.
    return std::thread([&simulator, transcript] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // Reads the whole transcript again every 10 ms. After 15 s without the "fault " note, the
        // loop gives up and the simulator is stopped all the same.
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream file(transcript);
            const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (text.find("fault ") != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        simulator.Stop();
    });
}

// One cell: a simulator with the fault, a cold-started station, the
// preparation, the command measured, then the simulator gone and the station
// closed, as a host closes a station whose line died.
void RunCell(const Target& target, int index, CellRun& run) {
    // The log lines are kept per thread, so clearing them here makes RecentLinesOfThisThread
    // return only this cell's lines.
    ClearLinesOfThisThread();
    // The link and transcript names carry the cell index, so cells running side by side never
    // share a pseudo-terminal or a file.
    const std::string link = "./ttyC" + std::to_string(index);
    std::vector<std::string> arguments =
        SimulatorArguments(run.kind, link, SimulatorFaults(target, *run.fault, run.kind));
    // Only the flood fault sets a baud rate; every other fault runs at the simulator's default
    // pacing.
    if (run.fault->baud != nullptr) {
        arguments.push_back("--baud");
        arguments.push_back(run.fault->baud);
    }
    const std::string transcript = "./cell" + std::to_string(index) + ".log";
    if (run.fault->cut) {
        arguments.push_back("--transcript");
        arguments.push_back(transcript);
    }
    SimulatorProcess simulator(arguments);
    // A cell whose simulator did not start returns with everything else at its initial value;
    // CheckCell then reports only that.
    run.simulatorStarted = simulator.Started();
    if (!run.simulatorStarted) return;

    Station station;
    station.number = kStationOfKind[run.kind];
    // The sentinel goes in before the preparation and the command, so any slot the command writes
    // shows up against it.
    std::fill(std::begin(run.values), std::end(run.values), kSentinel);
    // A cold start target runs its cold start as the faulted command, so it gets no separate
    // preparation, and coldStart and preparation stay 0.
    if (target.command != Command::kColdStart) {
        run.coldStart = ColdStart(station, link, kTimeoutUnits);
        if (PreparedByBlockRead(target.command)) {
            // The preparation reads into scratch, so run.values holds only what the measured
            // command wrote.
            float scratch[LUM_VALUES_PER_BLOCK];
            run.preparation = BlockRead(station, kUnit, scratch);
        }
    }
    // The clock starts after the preparation and before the cut thread, so ms covers just the
    // command, the cut included.
    const auto start = std::chrono::steady_clock::now();
    std::thread cutter = CutLater(simulator, transcript, *run.fault);
    run.result = RunCommand(station, target.command, link, run.values);
    run.ms = MsSince(start);
    // The join comes before the station is read and the simulator stopped, because the cutter
    // calls Stop on the same simulator.
    if (cutter.joinable()) cutter.join();
    // The station's state is taken right after the command, before the close below changes it.
    run.loggedOn = station.context.loggedOn;
    run.chillerOpen = station.context.chillerOpen;
    run.port = station.context.port;
    run.log = RecentLinesOfThisThread();

    // The simulator is stopped first, so CloseCom runs against a dead line. CheckCell expects 0
    // from it and a port of 0 afterwards.
    simulator.Stop();
    run.closeResult = CloseCom(station);
    run.portAfterClose = station.context.port;
}

std::string Describe(const Target& target, const CellRun& run) {
    return std::string(target.name) + " fault " + run.fault->name + " kind " + std::to_string(run.kind);
}

// Prints the accepted results, for example "0|1" for a flood row whose otherResult is 1.
std::string ExpectedResult(const Outcome& expected) {
    std::string text = std::to_string(expected.result);
    if (expected.otherResult >= 0) text += "|" + std::to_string(expected.otherResult);
    return text;
}

// What a block read left in the host's values: "untouched" (all sentinels),
// "same" as the reference, or the differing slots as " slot:got/reference".
std::string DifferingSlots(const CellRun& run, const float* reference) {
    // This check comes before the reference check, so a failed read is judged even when its kind
    // has no reference.
    if (std::all_of(std::begin(run.values), std::end(run.values), [](float v) { return v == kSentinel; })) {
        return "untouched";
    }
    // This text starts with a space, like a slot list, so it never equals "same" and an exact
    // check fails with this text as the reason.
    if (reference == nullptr) return " no reference (the cell without a fault failed)";
    std::string differing;
    for (int slot = 0; slot < LUM_VALUES_PER_BLOCK; ++slot) {
        // Floats are compared bit for bit; a slot with 42.0 where the reference has 44.0 adds "
        // 41:42.000000/44.000000".
        if (std::memcmp(&run.values[slot], &reference[slot], sizeof(float)) == 0) continue;
        differing +=
            " " + std::to_string(slot) + ":" + std::to_string(run.values[slot]) + "/" + std::to_string(reference[slot]);
    }
    return differing.empty() ? "same" : differing;
}

// The cell's failed checks, one line each; empty when the cell holds.
std::vector<std::string> CheckCell(const Target& target, const CellRun& run, const float* reference) {
    std::vector<std::string> failures;
    auto check = [&failures](bool holds, const std::string& what) {
        if (!holds) failures.push_back(what);
    };
    check(run.simulatorStarted, "the simulator did not start");
    // Nothing else in the run was filled in when the simulator did not start, so no other check is
    // made.
    if (!run.simulatorStarted) return failures;
    check(run.coldStart == 0, "cold start gave " + std::to_string(run.coldStart));
    check(run.preparation == 0, "the block read before the command gave " + std::to_string(run.preparation));
    // otherResult lets a row accept either of two results where timing decides, as in the flood
    // rows.
    check(run.result == run.expected.result || run.result == run.expected.otherResult,
          "result " + std::to_string(run.result) + ", expected " + ExpectedResult(run.expected));
    check(run.loggedOn == run.expected.loggedOn,
          "loggedOn " + std::to_string(run.loggedOn) + ", expected " + std::to_string(run.expected.loggedOn));
    check(run.chillerOpen == run.expected.chillerOpen,
          "chillerOpen " + std::to_string(run.chillerOpen) + ", expected " + std::to_string(run.expected.chillerOpen));
    // Only EndLum and CloseCom are expected to release the device; after any other command the
    // port must still be open.
    const bool closes = target.command == Command::kEndLum || target.command == Command::kCloseCom;
    check((run.port == 0) == closes, closes ? "the device is still open" : "the device was closed");
    // A cell may take up to three times the command's worst case computed from the 200 ms
    // time-out.
    const std::int64_t bound = 3 * WorstCaseMs(target.command, run.kind, kTimeoutMs);
    check(run.ms < bound, "took " + std::to_string(run.ms) + " ms, bound " + std::to_string(bound) + " ms");
    check(run.closeResult == 0 && run.portAfterClose == 0,
          "closing the station after its line died gave " + std::to_string(run.closeResult));

    // Only block reads are judged on their values. A failed read must leave every sentinel; kExact
    // must match the reference; kMoved must differ from it; kMayShift accepts any values.
    if (target.command == Command::kBlockRead) {
        const std::string values = DifferingSlots(run, reference);
        if (run.result != 0) {
            check(values == "untouched", "a failed read touched the host's values");
        } else if (run.judged == Values::kExact) {
            check(values == "same", "slots differ from those read without a fault (slot:got/reference):" + values);
        } else if (run.judged == Values::kMoved) {
            check(values != "same", "every value in its own slot, where this line fault moves them");
        }
    }
    return failures;
}

// The summary's word for the host's values after the cell.
std::string ValuesWord(const Target& target, const CellRun& run, const float* const* reference) {
    // Collapses any slot list, or the missing-reference text, to "shifted" for the summary.
    if (target.command != Command::kBlockRead) return "-";
    const std::string values = DifferingSlots(run, reference[run.kind]);
    return values == "untouched" || values == "same" ? values : "shifted";
}

// The parameter is an index into kTargets.
class FaultMatrix : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FaultMatrix, EveryFaultOnBothTranslatorKinds) {
    ASSERT_NE(Driver().lumMain, nullptr) << Driver().error;
    const Target& target = kTargets[GetParam()];
    WorkDirectory directory("reliability");
    ASSERT_TRUE(directory.Ready());
    ASSERT_TRUE(WriteInitFile(kStationOfKind[kYorkTalk], kYorkTalk));
    ASSERT_TRUE(WriteInitFile(kStationOfKind[kXl], kXl));

    std::vector<CellRun> runs;
    for (int kind : {kYorkTalk, kXl}) {
        for (std::size_t f = 0; f < kFaultCount; ++f) {
            // FindRow falls back to the target's "*" row, and a fault that has neither its own row
            // nor a wildcard fails the whole case.
            const MatrixRow* row = FindRow(target.name, kFaults[f].name);
            ASSERT_NE(row, nullptr) << "no row for " << target.name << " fault " << kFaults[f].name;
            CellRun run;
            run.fault = &kFaults[f];
            run.kind = kind;
            run.expected = kind == kXl ? row->xl : row->yorkTalk;
            run.judged = row->values;
            // kNone marks a kind that has no such exchange, so that kind gets no cell.
            if (run.expected.result < 0) continue;  // the kind has no such exchange
            runs.push_back(run);
        }
    }

    // The descriptor count is taken around all cells: a simulator or station that leaves a
    // descriptor open changes the count, and both lists are printed when it does.
    const int descriptorsBefore = OpenDescriptorCount();
    const std::string descriptorListBefore = OpenDescriptorList();
    const auto start = std::chrono::steady_clock::now();
    {
        // runs is complete before any thread starts, so the references handed to the threads stay
        // valid until the join.
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            threads.emplace_back(RunCell, std::cref(target), static_cast<int>(i), std::ref(runs[i]));
        }
        for (std::thread& thread : threads) thread.join();
    }
    const std::int64_t wallMs = MsSince(start);
    const int descriptorsAfter = OpenDescriptorCount();
    EXPECT_EQ(descriptorsAfter, descriptorsBefore) << "before:\n"
                                                   << descriptorListBefore << "after:\n"
                                                   << OpenDescriptorList();

    // The cell without a fault is each kind's reference block.
    const float* reference[2] = {nullptr, nullptr};
    // Only a fault-free block read that succeeded can be a reference; reference then points into
    // runs, which outlives every use of it.
    for (const CellRun& run : runs) {
        if (std::strcmp(run.fault->name, "none") != 0 || run.result != 0) continue;
        if (target.command != Command::kBlockRead) continue;
        EXPECT_FLOAT_EQ(run.values[kLeavingWaterSlot], 44.2f);
        EXPECT_FLOAT_EQ(run.values[kSetpointSlot], 44.0f);
        EXPECT_FLOAT_EQ(run.values[kChilledWaterFlowSlot], 1000.0f);
        reference[run.kind] = run.values;
    }

    int passed = 0;
    std::int64_t maxMs = 0;
    // Every cell is checked and summarised, pass or fail, so the summary has one line per cell.
    for (const CellRun& run : runs) {
        const std::vector<std::string> failures = CheckCell(target, run, reference[run.kind]);
        if (failures.empty()) ++passed;
        maxMs = std::max(maxMs, run.ms);
        std::string message;
        for (const std::string& failure : failures) message += "  " + failure + "\n";
        EXPECT_TRUE(failures.empty()) << Describe(target, run) << ":\n"
                                      << message << "last lines of its log:\n"
                                      << run.log;
        WriteSummary("matrix-cell",
                     "row=" + std::to_string(GetParam()) + " target=" + std::string(target.name) +
                         " command=" + std::string(CommandName(target.command)) + " fault=" + run.fault->name +
                         " kind=" + std::to_string(run.kind) + " rc=" + std::to_string(run.result) +
                         " expected=" + ExpectedResult(run.expected) + " ms=" + std::to_string(run.ms) +
                         " values=" + ValuesWord(target, run, reference) + " ok=" + (failures.empty() ? "1" : "0"));
    }
    // One line per target: the count of cells, how many passed, the slowest command, the wall time
    // of all cells together, and the descriptor counts.
    WriteSummary("matrix", "target=" + std::string(target.name) + " cells=" + std::to_string(runs.size()) +
                               " passed=" + std::to_string(passed) + " max_ms=" + std::to_string(maxMs) + " wall_ms=" +
                               std::to_string(wallMs) + " fd_before=" + std::to_string(descriptorsBefore) +
                               " fd_after=" + std::to_string(descriptorsAfter));
}

// Each way a successful read could carry values in other slots, on both
// translator kinds, each cell beside a reference read without a fault.
TEST(MatrixMovedValues, EachMechanismOnBothTranslatorKinds) {
    ASSERT_NE(Driver().lumMain, nullptr) << Driver().error;
    WorkDirectory directory("reliability");
    ASSERT_TRUE(directory.Ready());
    ASSERT_TRUE(WriteInitFile(kStationOfKind[kYorkTalk], kYorkTalk));
    ASSERT_TRUE(WriteInitFile(kStationOfKind[kXl], kXl));

    // The reference read uses the "list" telegram kind with no rule, so SimulatorFaults returns
    // nothing and the simulator runs without a fault.
    static const Target kReferenceTarget{"reference", Command::kBlockRead, "list", "list", 0, false};
    static const Fault kNoFault{"none", nullptr, nullptr, false};
    std::vector<CellRun> runs;
    std::vector<const Target*> targets;
    std::vector<const MovedValueCase*> cases;
    for (int kind : {kYorkTalk, kXl}) {
        CellRun reference;
        reference.fault = &kNoFault;
        reference.kind = kind;
        // A fault-free read leaves the XL's link open (chillerOpen 1); the YORK TALK kind has no
        // such link.
        reference.expected = kind == kXl ? Outcome{0, 1, 1} : Outcome{0, 1, 0};
        runs.push_back(reference);
        targets.push_back(&kReferenceTarget);
        // A null case marks the reference cell; the three vectors stay aligned by index.
        cases.push_back(nullptr);
        for (std::size_t i = 0; i < kMovedValueCaseCount; ++i) {
            const MovedValueCase& c = kMovedValueCases[i];
            CellRun run;
            run.fault = &c.fault;
            run.kind = kind;
            run.expected = kind == kXl ? c.xl : c.yorkTalk;
            run.judged = c.values;
            runs.push_back(run);
            targets.push_back(&c.target);
            cases.push_back(&c);
        }
    }
    {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            threads.emplace_back(RunCell, std::cref(*targets[i]), static_cast<int>(i), std::ref(runs[i]));
        }
        for (std::thread& thread : threads) thread.join();
    }
    const float* reference[2] = {nullptr, nullptr};
    // Each kind's reference is its fault-free cell, if that cell succeeded; otherwise the value
    // checks report that no reference exists.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (cases[i] == nullptr && runs[i].result == 0) reference[runs[i].kind] = runs[i].values;
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // The reference cells are not checked themselves; they only provide the values.
        if (cases[i] == nullptr) continue;
        const CellRun& run = runs[i];
        const std::vector<std::string> failures = CheckCell(*targets[i], run, reference[run.kind]);
        std::string message;
        for (const std::string& failure : failures) message += "  " + failure + "\n";
        // Every moved-value case has a rule, so SimulatorFaults returns exactly one element here.
        EXPECT_TRUE(failures.empty()) << cases[i]->mechanism << " ("
                                      << SimulatorFaults(*targets[i], *run.fault, run.kind)[0] << ") kind " << run.kind
                                      << ":\n"
                                      << message << "last lines of its log:\n"
                                      << run.log;
        std::string moved = DifferingSlots(run, reference[run.kind]);
        std::string slots;
        // Takes the slot numbers from entries of the form " slot:got/reference", for example "
        // 3:1.0/2.0 7:5.0/6.0" gives "3,7".
        for (std::size_t at = 0; moved != "same" && moved != "untouched" && at < moved.size(); ++at) {
            if (moved[at] != ' ') continue;
            const std::size_t colon = moved.find(':', at);
            if (colon != std::string::npos) slots += (slots.empty() ? "" : ",") + moved.substr(at + 1, colon - at - 1);
        }
        WriteSummary("moved-cell", "target=" + std::string(targets[i]->name) +
                                       " rule=" + SimulatorFaults(*targets[i], *run.fault, run.kind)[0] +
                                       " kind=" + std::to_string(run.kind) + " rc=" + std::to_string(run.result) +
                                       " expected=" + ExpectedResult(run.expected) +
                                       " values=" + ValuesWord(*targets[i], run, reference) +
                                       " slots=" + (slots.empty() ? "-" : slots) + " ms=" + std::to_string(run.ms) +
                                       " ok=" + (failures.empty() ? "1" : "0"));
    }
}

// Builds 0 to kTargetCount-1, one parameter for each target.
std::vector<std::size_t> TargetIndices() {
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < kTargetCount; ++i) indices.push_back(i);
    return indices;
}

// Each instance is named after its target, for example
// Matrix/FaultMatrix.EveryFaultOnBothTranslatorKinds/BlockRead_page.
INSTANTIATE_TEST_SUITE_P(Matrix, FaultMatrix, ::testing::ValuesIn(TargetIndices()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                             return std::string(kTargets[param.param].name);
                         });

// Every row of the table names a target and a fault that exist, and no cell
// has two rows: a typo would otherwise leave a cell to the wildcard.
TEST(FaultMatrixTable, RowsNameKnownTargetsAndFaultsOnce) {
    // Every row is compared with each later row, so each pair of rows is checked exactly once.
    for (std::size_t i = 0; i < kMatrixRowCount; ++i) {
        const MatrixRow& row = kMatrix[i];
        const bool knownTarget = std::any_of(kTargets, kTargets + kTargetCount,
                                             [&row](const Target& t) { return std::strcmp(t.name, row.target) == 0; });
        const bool knownFault = std::strcmp(row.fault, "*") == 0 ||
                                std::any_of(kFaults, kFaults + kFaultCount,
                                            [&row](const Fault& f) { return std::strcmp(f.name, row.fault) == 0; });
        EXPECT_TRUE(knownTarget && knownFault) << row.target << " " << row.fault;
        for (std::size_t j = i + 1; j < kMatrixRowCount; ++j) {
            EXPECT_FALSE(std::strcmp(row.target, kMatrix[j].target) == 0 &&
                         std::strcmp(row.fault, kMatrix[j].fault) == 0)
                << "two rows for " << row.target << " " << row.fault;
        }
    }
}

}  // namespace
}  // namespace vorev_reliability
