/*
 * Keeps one desktop backend, handed out only when both its functions are set.
 */
#include "platform/render/Desktop.h"

namespace sky {

namespace {

DesktopBackend& installed() {
    // Built on first call, so static initialisers elsewhere can install at any time.
    static DesktopBackend backend;
    return backend;
}

}  // namespace

bool setDesktopBackend(const DesktopBackend& backend) {
    installed() = backend;
    return true;
}

const DesktopBackend* desktopBackend() {
    const DesktopBackend& b = installed();
    return b.openWindow && b.userDataDir ? &b : nullptr;
}

}  // namespace sky
