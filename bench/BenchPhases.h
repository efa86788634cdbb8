#pragma once

// Peak memory per phase, each phase in a fresh process of the same program: the parent starts
// /proc/self/exe --phase NAME, the child sets the phase up, notes the kernel's high-water mark of
// its resident memory (VmHWM), runs the phase once and notes the mark again. What the parent did
// before (making the data) never lands in a phase, nor one phase in another.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace crivex::bench {

inline double HighWaterMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

// The phase this process was started for; empty in the parent.
inline std::string PhaseOf(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--phase")
            return argv[i + 1];
    }
    return {};
}

inline constexpr const char *phaseMarker = "crivex-phase-memory";

// In the child, once the phase is set up: the mark before, the work, the mark after.
inline void ReportPhase(const std::function<void()> &work)
{
    const double baseline = HighWaterMiB();
    work();
    const double peak = HighWaterMiB();
    std::printf("%s %.1f %.1f\n", phaseMarker, baseline, peak);
    std::fflush(stdout);
}

struct PhaseMemory {
    std::string phase;
    double baselineMiB = 0;
    double peakMiB = 0;
    bool measured = false;
};

// In the parent: the phase run by a fresh process of this program; its other output is passed on.
inline PhaseMemory MeasurePhase(const std::string &phase)
{
    PhaseMemory result{phase};
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string program = "/proc/self/exe", flag = "--phase", name = phase;
    char *arguments[] = {program.data(), flag.data(), name.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t got; spawned == 0 && (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, size_t(got));
    ::close(pipeEnds[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fputs(output.c_str(), stdout);
        return result;
    }
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string marker;
        if (words >> marker && marker == phaseMarker)
            result.measured = bool(words >> result.baselineMiB >> result.peakMiB);
        else
            std::printf("%s\n", line.c_str());
    }
    return result;
}

inline void PrintPhases(const std::vector<PhaseMemory> &phases)
{
    std::printf("peak memory, each phase in a fresh process (VmHWM):\n");
    for (const PhaseMemory &p : phases) {
        if (!p.measured)
            std::printf("  %-28s FAILED\n", p.phase.c_str());
        else
            std::printf("  %-28s before %7.1f MiB  peak %7.1f MiB  the phase's own %7.1f MiB\n", p.phase.c_str(),
                        p.baselineMiB, p.peakMiB, p.peakMiB - p.baselineMiB);
    }
    std::fflush(stdout);
}

inline std::vector<PhaseMemory> MeasureAndPrintPhases(const std::vector<std::string> &names)
{
    std::vector<PhaseMemory> phases;
    for (const std::string &name : names)
        phases.push_back(MeasurePhase(name));
    PrintPhases(phases);
    return phases;
}

} // namespace crivex::bench
