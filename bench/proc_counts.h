#pragma once

// What the kernel has counted for a process so far, thread by thread: CPU
// time from schedstat (nanoseconds, not 10 ms ticks) and voluntary and
// involuntary context switches. A voluntary switch is a thread going to
// sleep, so that count is the number of wake-ups. A thread that has ended is
// no longer listed, so differences are taken thread by thread.

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

namespace proc {
struct Thread {
    std::string tid, name;
    unsigned long long cpuNs = 0, voluntary = 0, involuntary = 0;
};

struct Counts {
    unsigned long long cpuNs = 0, voluntary = 0, involuntary = 0; // all threads listed
    long rssKb = -1, hwmKb = -1;
    std::vector<Thread> threads;
};

inline std::string slurp(const std::string &path)
{
    std::string out;
    if (FILE *f = std::fopen(path.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

// The number after "key:" in a /proc status file, or -1.
inline long long field(const std::string &text, const char *key)
{
    const std::string all = "\n" + text, k = std::string("\n") + key + ":";
    const size_t at = all.find(k);
    return at == std::string::npos ? -1 : std::strtoll(all.c_str() + at + k.size(), nullptr, 10);
}

// False when the process is gone.
inline bool read(const std::string &pid, Counts &c)
{
    const std::string base = "/proc/" + pid;
    DIR *tasks = ::opendir((base + "/task").c_str());
    if (!tasks)
        return false;
    c = Counts();
    while (const dirent *e = ::readdir(tasks)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string task = base + "/task/" + e->d_name;
        Thread t;
        t.tid = e->d_name;
        t.name = slurp(task + "/comm");
        while (!t.name.empty() && (t.name.back() == '\n' || t.name.back() == ' '))
            t.name.pop_back();
        for (char &ch : t.name)
            if (ch == ' ')
                ch = '_';
        t.cpuNs = std::strtoull(slurp(task + "/schedstat").c_str(), nullptr, 10);
        const std::string status = slurp(task + "/status");
        const long long v = field(status, "voluntary_ctxt_switches");
        const long long n = field(status, "nonvoluntary_ctxt_switches");
        t.voluntary = v > 0 ? v : 0;
        t.involuntary = n > 0 ? n : 0;
        c.cpuNs += t.cpuNs;
        c.voluntary += t.voluntary;
        c.involuntary += t.involuntary;
        c.threads.push_back(t);
    }
    ::closedir(tasks);
    const std::string status = slurp(base + "/status");
    c.rssKb = long(field(status, "VmRSS"));
    c.hwmKb = long(field(status, "VmHWM"));
    return true;
}
} // namespace proc
