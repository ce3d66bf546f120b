#pragma once

// Small pieces the benchmark programs share: a statement that must succeed, the median and
// 90th percentile of repeated runs, and a percentile of a set of timings.

#include <libpq-fe.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace korva::bench {

using Clock = std::chrono::steady_clock;

inline void exec(PGconn *c, const char *sql)
{
    PGresult *r = PQexec(c, sql);
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "%s\n", PQresultErrorMessage(r));
        std::exit(1);
    }
    PQclear(r);
}

// A session from libpq's defaults (PGHOST, PGDATABASE, PGUSER, PGPASSFILE), or the program ends.
inline PGconn *conectaPadrao()
{
    PGconn *conn = PQconnectdb("");
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "%s", PQerrorMessage(conn));
        std::exit(1);
    }
    return conn;
}

struct Figuras { double p50, p90; };

// Runs fn once to warm caches and plans, then `vezes` times, each timed alone.
inline Figuras mede(int vezes, const std::function<void()> &fn)
{
    fn();
    std::vector<double> ms;
    for (int i = 0; i < vezes; ++i) {
        const auto t0 = Clock::now();
        fn();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 9 / 10)]};
}

// The p-th percentile (p from 0 to 1) of a set of timings, by nearest rank: p = 1 is the maximum.
inline double percentil(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    const size_t k = std::min(v.size() - 1, size_t(std::max(1.0, std::ceil(p * double(v.size())))) - 1);
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end());
    return v[k];
}

// Pins this process and the session's server process to the CPU this process runs on: where
// the two meet otherwise is the scheduler's whim and swamps a figure of microseconds.
inline bool pinToOneCpu(PGconn *conn)
{
    const int cpu = sched_getcpu();
    if (cpu < 0)
        return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    // The server process first: when that is refused, nothing has changed.
    return sched_setaffinity(PQbackendPID(conn), sizeof set, &set) == 0
        && sched_setaffinity(0, sizeof set, &set) == 0;
}

} // namespace korva::bench
