// saveloop FILE SETS COUNT [RETRIES]
// Saves all settings keys into the store FILE, COUNT times (0: until SIGTERM or killed), each time
// as one commit of the whole set: SETS "AB" alternates set A and set B, "A" or "B" saves only
// that one. With RETRIES, a commit that fails is saved again, up to RETRIES more times, as a
// user would press OK again. Writes one byte to standard output when the first save starts,
// and at the end one line "<count> <kind> <code>" for each StoreError a commit failed with.
// Exits 0 when every save went through in the end, 1 when one did not, 2 on bad arguments.
#include "saveloop.h"

#include "platform/storage/settingsstore.h"
#include "settings/settingsrecord.h"

#include <QByteArray>
#include <QString>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unistd.h>
#include <utility>

using namespace tockbell;

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void requestStop(int)
{
    stopRequested = 1;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: saveloop FILE SETS COUNT [RETRIES]\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QString sets = QString::fromLatin1(argv[2]);
    const long count = std::strtol(argv[3], nullptr, 10);
    const long retries = argc == 5 ? std::strtol(argv[4], nullptr, 10) : 0;
    if (sets.isEmpty() || count < 0 || retries < 0)
        return 2;

    std::signal(SIGTERM, requestStop);
    SettingsStore store(file);
    (void)!::write(STDOUT_FILENO, "r", 1);
    int failures = 0;
    std::map<std::pair<int, int>, long> errors;
    for (long i = 0; !stopRequested && (count == 0 || i < count); ++i) {
        const QChar set = sets[i % sets.size()];
        bool committed = false;
        for (long attempt = 0; !committed && attempt <= retries; ++attempt) {
            for (const SettingRow &row : settingsRecord())
                store.save(row.section, row.key, test::saveloopValue(set, row.key));
            committed = store.commit();
            if (!committed)
                ++errors[{store.lastError().kind, store.lastError().code}];
        }
        if (!committed) {
            ++failures;
            std::fprintf(stderr, "saveloop: commit %ld of set %c failed\n", i, char(set.unicode()));
        }
    }
    for (const auto &[error, times] : errors)
        std::printf("%ld %d %d\n", times, error.first, error.second);
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}
