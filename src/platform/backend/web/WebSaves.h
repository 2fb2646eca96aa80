#pragma once
#include <filesystem>

namespace sky {

/// Saved progress in a browser. The preference store keeps its usual SQLite file in the page's folder
/// /save, which the page reads from IndexedDB before the game starts (pre.js). Every commit the store makes
/// is copied back to IndexedDB as soon as the frame that made it returns to the browser, usually within a
/// few milliseconds; webSavesFlushed() tells when that copy is done.
///
/// Call installWebSaves() before the preference store opens its file. It says in the log when the page
/// cannot keep progress (no IndexedDB, or what it holds could not be read: then it is left untouched and
/// the game plays on progress kept for this page only).
void installWebSaves();

/// The folder the preference store keeps its file in.
std::filesystem::path webSaveDir();

/// True once every commit so far has reached IndexedDB (or the page keeps progress in memory only).
bool webSavesFlushed();

}  // namespace sky
