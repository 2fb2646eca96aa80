// Feeds the preference store arbitrary bytes as the queue file beside its saved progress (prefs.sqlite-queue), as a
// game killed while writing it, or a spoilt disk, would leave it. Opening must never crash; the queue's whole
// records before any damage are laid over the saved progress; the store must take writes; and when it says every
// write is in the file, the next run must read exactly what memory held.
#include <map>

#include "FuzzSupport.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/prefs/WriteQueue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sky;
    fuzz::quietLog();
    const std::filesystem::path dir = fuzz::scratch() / "prefs-queue";
    std::filesystem::remove_all(dir);
    {
        PreferenceStore saved;
        saved.open(dir);
        saved.setInt("UnlockedLevel", 9);
        saved.setString("Kite", "Kite4");
    }
    const std::string bytes(fuzz::asText(data, size));
    fuzz::writeFile(dir / (std::string(PreferenceStore::kFileName) + WriteQueue::kSuffix), bytes);
    const WriteQueue::Contents contents = WriteQueue::parse(bytes);
    if (contents.goodBytes > bytes.size()) fuzz::fail("the readable part is longer than the file");
    std::map<std::string, PreferenceStore::Value> expected = {{"UnlockedLevel", 9}, {"Kite", std::string("Kite4")}};
    for (const auto& record : contents.records)
        for (const auto& [key, value] : record) {
            if (!PreferenceStore::refusal(key).empty()) fuzz::fail("a queued key the store refuses");
            expected[key] = value;
        }
    bool kept = false;
    std::vector<std::pair<std::string, PreferenceStore::Value>> held;
    {
        PreferenceStore store;
        if (!store.open(dir)) fuzz::fail("the store did not open beside a queue");
        held = store.all();
        if (std::map<std::string, PreferenceStore::Value>(held.begin(), held.end()) != expected)
            fuzz::fail("the store holds other values than the saved progress with the queue laid over it");
        if (!store.setInt("Cash", 1234)) fuzz::fail("a write was refused");
        held = store.all();
        kept = store.saved();
    }
    if (kept) {
        PreferenceStore again;
        again.open(dir);
        if (again.all() != held) fuzz::fail("the next run read other values than the store said it kept");
    }
    return 0;
}
