/*
 * Loads the network library on first demand and hands every caller the same interface pointer. The
 * outcome sits in one function-local state that get() fills and isLoaded() merely reads, so asking
 * whether it is loaded never starts a load.
 */
#include "http/network_library.h"

#include "helper/program_library.h"

namespace vyn {

namespace {

struct LibraryState {
    bool tried = false;
    INetworkLibrary* library = nullptr;
};

LibraryState& libraryState() {
    static LibraryState state;
    return state;
}

} // namespace

INetworkLibrary* NetworkLibrary::get() {
    LibraryState& state = libraryState();
    if (!state.tried) {
        // Set before the load, so a failure is remembered too: later calls return null without
        // searching again.
        state.tried = true;
        state.library = qobject_cast<INetworkLibrary*>(
            ProgramLibrary::load(candidates(), QStringLiteral("network library"), QStringLiteral("network")));
    }
    return state.library;
}

bool NetworkLibrary::isLoaded() {
    return libraryState().library != nullptr;
}

QStringList NetworkLibrary::candidates() {
    return ProgramLibrary::candidates(QStringLiteral(VYN_NETWORK_LIBRARY_FILE));
}

QString NetworkLibrary::unavailableMessage() {
    return QStringLiteral("The network library could not be loaded");
}

} // namespace vyn
