// The host's frame callbacks and user value for the custom video renderer.
#pragma once

#include <optional>

#include "nerla.h"

namespace nerla {

struct CustomRendererData {
    NerlaCustomRendererCallbacks callbacks{};
    void* user = nullptr;
};

// A copy of `record` with `user`; none for a null record.
inline std::optional<CustomRendererData> customRendererData(
    const NerlaCustomRendererCallbacks* record, void* user) {
    if (!record) {
        return std::nullopt;
    }
    return CustomRendererData{*record, user};
}

}  // namespace nerla
