// bench-probe PID...: one line per process with what the kernel has counted
// for it so far (proc_counts.h), stamped with CLOCK_MONOTONIC, the clock of
// the virtual encoder's --trace-monotonic:
//
//   <seconds> <pid> <cpu ns> <voluntary switches> <involuntary switches> <VmRSS kB> <VmHWM kB>
//
// then one line per thread: "<seconds> <pid> task <tid> <cpu ns> <voluntary> <involuntary> <name>".
// A process that is gone prints "<seconds> <pid> gone". A last line
// "<seconds> machine <busy> <total> <load1>" gives the machine's busy and
// total jiffies and its one-minute load average.

#include "proc_counts.h"

#include <cstdio>
#include <ctime>

int main(int argc, char *argv[])
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const double now = double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
    for (int i = 1; i < argc; ++i) {
        proc::Counts c;
        if (proc::read(argv[i], c)) {
            std::printf("%.6f %s %llu %llu %llu %ld %ld\n", now, argv[i], c.cpuNs, c.voluntary,
                        c.involuntary, c.rssKb, c.hwmKb);
            for (const proc::Thread &t : c.threads)
                std::printf("%.6f %s task %s %llu %llu %llu %s\n", now, argv[i], t.tid.c_str(),
                            t.cpuNs, t.voluntary, t.involuntary, t.name.c_str());
        } else
            std::printf("%.6f %s gone\n", now, argv[i]);
    }
    // "cpu  user nice system idle iowait irq softirq steal ..."
    const std::string stat = proc::slurp("/proc/stat");
    unsigned long long v[8] = {};
    if (std::sscanf(stat.c_str(), "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1],
                    &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]) == 8) {
        const unsigned long long total = v[0] + v[1] + v[2] + v[3] + v[4] + v[5] + v[6] + v[7];
        const unsigned long long idle = v[3] + v[4];
        const std::string load = proc::slurp("/proc/loadavg");
        std::printf("%.6f machine %llu %llu %s\n", now, total - idle, total,
                    load.substr(0, load.find(' ')).c_str());
    }
    return 0;
}
