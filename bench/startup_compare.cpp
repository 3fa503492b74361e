// Runs two commands in turn, RUNS times each, and compares their CPU time (user + system),
// wall time and peak resident memory, as the kernel accounts them for each child. The runs
// alternate, so both see the same machine load.
// Usage: startup_compare RUNS NAME_A -- COMMAND_A... -- NAME_B -- COMMAND_B...

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Sample {
    double cpuMs;
    double wallMs;
    double peakMiB;
};

struct Command {
    std::string name;
    std::vector<char*> argv;
    std::vector<Sample> samples;
};

bool RunOnce(Command& command) {
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        // Quiet, as the app is in a benchmark: its log costs the same in both cases of interest.
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execv(command.argv[0], command.argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return false;
    double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed with status %d\n", command.name.c_str(), status);
        return false;
    }
    double cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                 (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    command.samples.push_back({cpu, wall, usage.ru_maxrss / 1024.0});
    return true;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

Sample Medians(const Command& c) {
    std::vector<double> cpu, wall, peak;
    for (const Sample& s : c.samples) {
        cpu.push_back(s.cpuMs);
        wall.push_back(s.wallMs);
        peak.push_back(s.peakMiB);
    }
    return {Median(cpu), Median(wall), Median(peak)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr,
                     "usage: startup_compare RUNS NAME_A -- CMD_A... -- NAME_B -- CMD_B...\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::vector<Command> commands;
    for (int i = 2; i < argc;) {
        Command c;
        c.name = argv[i++];
        if (i >= argc || std::string(argv[i]) != "--")
            return 2;
        ++i;
        while (i < argc && std::string(argv[i]) != "--")
            c.argv.push_back(argv[i++]);
        if (i < argc)
            ++i;
        c.argv.push_back(nullptr);
        commands.push_back(std::move(c));
    }
    if (commands.size() != 2)
        return 2;
    for (int r = 0; r < runs; ++r) {
        for (Command& c : commands) {
            if (!RunOnce(c))
                return 1;
        }
    }
    Sample a = Medians(commands[0]);
    Sample b = Medians(commands[1]);
    for (const Command& c : commands) {
        Sample m = Medians(c);
        std::printf("%-12s CPU %7.2f ms   wall %7.2f ms   peak %6.1f MiB   (median of %d)\n",
                    c.name.c_str(), m.cpuMs, m.wallMs, m.peakMiB, runs);
    }
    std::printf("%s / %s: CPU %.2fx, wall %.2fx, peak memory %.2fx\n", commands[0].name.c_str(),
                commands[1].name.c_str(), a.cpuMs / b.cpuMs, a.wallMs / b.wallMs,
                a.peakMiB / b.peakMiB);
    return 0;
}
