#include "ui/BoxHost.h"

namespace {
TBoxHost* boxHost = nullptr;
} // namespace

void SetBoxHost(TBoxHost* host) noexcept {
    boxHost = host;
}

TBoxHost* BoxHost() noexcept {
    return boxHost;
}
