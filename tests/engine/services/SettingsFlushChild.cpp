// Child program of the settings crash test: continues from whatever generation the file holds
// and flushes the next ones forever, until the test kills it. After its first completed flush
// it writes one byte to stdout, so the test knows a kill from then on lands among flushes.

#include <unistd.h>

#include "SettingsGeneration.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    engine::Log log;
    engine::SettingsStore store(argv[1], log);
    if (!store.Load()) return 3; // the test must see a damaged file as a failure, not a restart
    int generation = store.GetInt("generation", 0);
    bool announced = false;
    for (;;) {
        engine::testing::WriteGeneration(store, ++generation);
        if (!store.Flush()) return 4;
        if (!announced) {
            announced = ::write(STDOUT_FILENO, "F", 1) == 1;
            if (!announced) return 5;
        }
    }
}
