// Feeds the preference store arbitrary bytes as its saved file (prefs.sqlite), as a damaged or foreign file on
// the player's phone would be. Opening must never crash; the store must take writes at once; a write reported
// as kept in the file must be read back by the next run.
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/prefs/PreferenceStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sky;
    fuzz::quietLog();
    const std::filesystem::path dir = fuzz::scratch() / "prefs";
    std::filesystem::remove_all(dir);
    fuzz::writeFile(dir / PreferenceStore::kFileName, fuzz::asText(data, size));
    bool kept = false;
    {
        PreferenceStore store;
        store.open(dir);
        for (const auto& [key, value] : store.all())
            if (key.empty() || key.size() > PreferenceStore::kMaxKeyBytes) std::abort();
        (void)store.getInt("UnlockedLevel");
        (void)store.getString("Kite");
        if (!store.setInt("Cash", 1234) || store.getInt("Cash") != 1234) std::abort();
        if (!store.setString("Fuzz", "kept") || store.getString("Fuzz") != "kept") std::abort();
        kept = store.saved();
        (void)store.takePlayerNotices();
    }
    if (kept) {
        PreferenceStore again;
        again.open(dir);
        if (again.getInt("Cash") != 1234 || again.getString("Fuzz") != "kept") std::abort();
    }
    return 0;
}
