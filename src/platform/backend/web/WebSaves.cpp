#include "platform/backend/web/WebSaves.h"

#include <emscripten/emscripten.h>
#include <sqlite3.h>

#include <cstdlib>
#include <string>

#include "platform/engine/Log.h"

namespace sky {

namespace {

EM_JS(void, copySavesSoon, (), { Module.skycutSaves.soon(); });

EM_JS(int, savesFlushed, (), { return Module.skycutSaved() ? 1 : 0; });

/// Why progress does not outlive the page, or null when it does. The caller frees it.
EM_JS(char*, savesProblem, (), {
    var p = Module.skycutSaves.problem;
    if (!p) return 0;
    var n = lengthBytesUTF8(p) + 1;
    var s = _malloc(n);
    stringToUTF8(p, s, n);
    return s;
});

int onCommit(void*) {
    copySavesSoon();
    return 0;  // the commit goes ahead
}

int hookConnection(sqlite3* db, char**, const sqlite3_api_routines*) {
    sqlite3_commit_hook(db, onCommit, nullptr);
    return SQLITE_OK;
}

}  // namespace

void installWebSaves() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        // Every connection opened from now on reports its commits.
        if (sqlite3_auto_extension(reinterpret_cast<void (*)()>(&hookConnection)) != SQLITE_OK)
            logError("Saved progress: commits cannot be followed; progress may not outlive the page");
    }
    if (char* problem = savesProblem()) {
        logError(std::string("Saved progress is kept for this page only: ") + problem);
        std::free(problem);
    }
}

std::filesystem::path webSaveDir() {
    return "/save";
}

bool webSavesFlushed() {
    return savesFlushed() != 0;
}

}  // namespace sky
