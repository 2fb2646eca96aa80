// Feeds the preference store arbitrary bytes as its saved file (prefs.sqlite), as a damaged or foreign file on
// the player's phone would be. Opening must never crash; the store must take writes; when it says every write is
// in the file, the next run must read exactly what memory held.
#include "FuzzSupport.h"
#include "platform/prefs/PreferenceStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sky;
    fuzz::quietLog();
    const std::filesystem::path dir = fuzz::scratch() / "prefs";
    std::filesystem::remove_all(dir);
    fuzz::writeFile(dir / PreferenceStore::kFileName, fuzz::asText(data, size));
    bool kept = false;
    std::vector<std::pair<std::string, PreferenceStore::Value>> held;
    {
        PreferenceStore store;
        store.open(dir);
        for (const auto& [key, value] : store.all())
            if (!PreferenceStore::refusal(key).empty()) fuzz::fail("a key the store refuses");
        (void)store.getInt("UnlockedLevel");
        (void)store.getString("Kite");
        if (!store.setInt("Cash", 1234) || !store.setString("Fuzz", "kept")) fuzz::fail("a write was refused");
        held = store.all();
        kept = store.saved();
        (void)store.takePlayerNotices();
    }
    if (kept) {
        PreferenceStore again;
        again.open(dir);
        if (again.all() != held) fuzz::fail("the next run read other values than the store said it kept");
    }
    return 0;
}
