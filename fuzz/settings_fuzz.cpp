// The settings file reader: the input is written as the settings file, loaded, and written back
// when it loads, as a start of the game would.
#include "FuzzSupport.h"

#include "engine/core/Log.h"
#include "engine/services/SettingsStore.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorvik-settings-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = Folder() / "settings.json";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Folder(), ec))
        std::filesystem::remove(entry.path(), ec);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    engine::Log log;
    log.AddSink([](const engine::LogRecord&) {}); // quiet
    engine::SettingsStore store(file, log);
    store.Load();
    for (const std::string& key : store.Keys()) {
        store.GetInt(key);
        store.GetFloat(key);
        store.GetString(key);
    }
    store.SetInt("fuzz", 1);
    store.Flush();
    engine::SettingsStore again(file, log);
    if (!again.Load() || again.GetInt("fuzz") != 1) std::abort(); // what was flushed must read back
    return 0;
}
