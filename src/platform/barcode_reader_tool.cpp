// The barcode reader program: reads the codes of one picture, handed over on its standard input, and
// answers them on its standard output. The device library starts it afresh for each picture, so that a
// picture on which the barcode library stops (its assertions end the process) ends this reading only.

#include "platform/device_module_scan.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

bool readAll(std::string& into) {
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        into.append(chunk, size_t(n));
    }
}

bool writeAll(const std::string& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += size_t(n);
    }
    return true;
}

} // namespace

int main() {
    using namespace vyn::devices;
    // It leaves without its exit handlers: nothing of it outlives the process.
    std::string request;
    if (!readAll(request))
        std::_Exit(3);
    const std::optional<Request> asked = decodeRequest(request);
    if (!asked)
        std::_Exit(3);
    std::string answer;
    try {
        answer = encodeFound(readScales(asked->picture, readingHints(asked->formats)));
    } catch (...) {
        std::_Exit(2);
    }
    std::_Exit(writeAll(answer) ? 0 : 1);
}
