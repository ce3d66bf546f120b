// Cost of the query layer over plain libpq for one trivial statement.
//
// The session comes from libpq's defaults (PGHOST, PGDATABASE, PGUSER, PGPASSFILE); the layer
// is attached to that same session, as it is to the host's. Each variant runs in short rounds,
// interleaved with the others, so that drift of the machine falls on all of them alike; every
// call is timed alone and the medians are compared.
//
// A round trip on a Unix socket costs about 10 us when client and server process hand over
// on one CPU, and ten times that when the idle other CPU has to be woken; which of the two
// happens is the scheduler's whim and swamps the figure being measured. So the program pins
// itself and the session's server process to one CPU (allowed to root and to the server's
// own user); --no-pin leaves the scheduler alone.
//
//   query_layer_bench [--no-pin] [calls per variant, default 20000]

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"

#include "Medicao.h"

#include <libpq-fe.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace korva::db;
using Clock = std::chrono::steady_clock;

namespace {

volatile long long sink;   // keeps each value read

struct Variant {
    const char *label;
    std::function<long long(int)> call;   // one call; returns the value read
    std::vector<double> micros;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    const size_t k = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end());
    return v[k];
}

long long rawExec(PGconn *conn, const char *sql, const char *param)
{
    const char *values[] = {param};
    PGresult *r = PQexecParams(conn, sql, param ? 1 : 0, nullptr, param ? values : nullptr, nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "raw: %s", PQresultErrorMessage(r));
        std::exit(1);
    }
    const long long v = std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10);
    PQclear(r);
    return v;
}

// Runs the variants of one statement and prints their medians against the first (raw) one.
void compare(const char *statement, std::vector<Variant> &variants, int calls)
{
    const int warm = std::max(200, calls / 10), rounds = 100, perRound = std::max(1, calls / rounds);
    for (int i = 0; i < warm; ++i)
        for (Variant &v : variants)
            v.call(i);
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < variants.size(); ++k) {
            // Rotate the order each round so no variant always runs right after another.
            Variant &v = variants[(k + size_t(round)) % variants.size()];
            for (int i = 0; i < perRound; ++i) {
                const auto t0 = Clock::now();
                sink = v.call(i);
                const auto t1 = Clock::now();
                v.micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            }
        }
    }
    const double raw = percentile(variants[0].micros, 0.5);
    std::printf("%s  (%d calls each)\n", statement, rounds * perRound);
    for (const Variant &v : variants) {
        const double median = percentile(v.micros, 0.5);
        std::printf("  %-34s median %8.2f us   p10 %8.2f   p90 %8.2f   ratio %.3f\n", v.label, median,
                    percentile(v.micros, 0.1), percentile(v.micros, 0.9), median / raw);
    }
}

} // namespace

int main(int argc, char **argv)
{
    bool pin = true;
    int calls = 20000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-pin") == 0)
            pin = false;
        else
            calls = std::max(100, std::atoi(argv[i]));
    }

    PGconn *raw = PQconnectdb("");
    if (PQstatus(raw) != CONNECTION_OK) {
        std::fprintf(stderr, "raw connection: %s", PQerrorMessage(raw));
        return 1;
    }
    // The layer shares the very session, as it does with the host's handle: both paths then
    // meet the same server process, and only the client side differs.
    Connection db;
    db.attach(raw);
    if (pin && !korva::bench::pinToOneCpu(raw)) {
        std::fprintf(stderr, "could not pin to one CPU (%s); running unpinned\n", std::strerror(errno));
        pin = false;
    }
    std::printf("client and server process %s\n", pin ? "pinned to one CPU" : "not pinned");

    try {
        {
            Query q(db, QStringLiteral("SELECT 1 AS X"));
            std::vector<Variant> variants = {
                {"raw libpq (PQexecParams)", [&](int) { return rawExec(raw, "SELECT 1 AS X", nullptr); }, {}},
                {"layer (Query kept, open, value)",
                 [&](int) { return q.open().value(QStringLiteral("X")).toLongLong(); }, {}},
            };
            compare("SELECT 1", variants, calls);
        }
        {
            Query q(db, QStringLiteral("SELECT :A::int + 1 AS X"));
            char buffer[16];
            std::vector<Variant> variants = {
                {"raw libpq (PQexecParams)",
                 [&](int i) {
                     std::snprintf(buffer, sizeof buffer, "%d", i);
                     return rawExec(raw, "SELECT $1::int + 1 AS X", buffer);
                 }, {}},
                {"layer (Query kept, bind, open)",
                 [&](int i) { return q.bind(QStringLiteral("A"), i).open().value(QStringLiteral("X")).toLongLong(); },
                 {}},
                {"layer (new Query per call)",
                 [&](int i) {
                     Query fresh(db, QStringLiteral("SELECT :A::int + 1 AS X"));
                     return fresh.bind(QStringLiteral("A"), i).open().value(QStringLiteral("X")).toLongLong();
                 }, {}},
            };
            // All paths must read the same values.
            for (int i = 0; i < 3; ++i)
                if (variants[0].call(i) != i + 1 || variants[1].call(i) != i + 1 || variants[2].call(i) != i + 1) {
                    std::fprintf(stderr, "paths disagree\n");
                    return 1;
                }
            compare("SELECT :A::int + 1", variants, calls);
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "layer: %s\n", qPrintable(e.message()));
        return 1;
    }
    db.close();
    PQfinish(raw);
    return 0;
}
