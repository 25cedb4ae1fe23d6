// RGB32 conversion of raw frames and the bitmap record made from BGRA rows.
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "api/export_guard.h"
#include "nerla.h"
#include "video/color_space_converter.h"

using nerla::CColorSpaceConverter;
using nerla::guarded;

namespace {

// Live converters by the address handed out, so a stale or foreign pointer
// is refused instead of followed.
class ConverterTable {
  public:
    void* add(std::unique_ptr<CColorSpaceConverter> converter) {
        // The key is the converter's own address, taken before the move empties the unique_ptr.
        void* key = converter.get();
        std::lock_guard<std::mutex> lock(mutex_);
        converters_.emplace(key, std::move(converter));
        return key;
    }
    std::shared_ptr<CColorSpaceConverter> find(void* key) {
        // A shared_ptr copy is returned, so a converter found here stays alive through the
        // caller's use even if another thread removes it meanwhile.
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = converters_.find(key);
        return it == converters_.end() ? nullptr : it->second;
    }
    bool remove(void* key) {
        // gone is declared before the lock_guard, so it is destroyed after the lock is released.
        // The converter is therefore destroyed outside the mutex.
        std::shared_ptr<CColorSpaceConverter> gone;
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = converters_.find(key);
        if (it == converters_.end()) {
            return false;
        }
        gone = std::move(it->second);
        converters_.erase(it);
        return true;
    }

  private:
    std::mutex mutex_;
    std::unordered_map<void*, std::shared_ptr<CColorSpaceConverter>> converters_;
};

ConverterTable& converters() {
    // A function-local static, built on first use, with its construction thread-safe under C++11.
    static ConverterTable table;
    return table;
}

}  // namespace

extern "C" {

NERLA_API void* NERLA_CALL Nerla_RGB32ConvertCreate(int32_t pixelFormat, int32_t width,
                                                    int32_t height) {
    return guarded(static_cast<void*>(nullptr), [&]() -> void* {
        // A null from create, for a format or size it refuses, means no table entry and a null
        // handle.
        auto converter = CColorSpaceConverter::create(pixelFormat, width, height);
        return converter ? converters().add(std::move(converter)) : nullptr;
    });
}

NERLA_API const void* NERLA_CALL Nerla_RGB32Convert(void* converter, const void* source,
                                                    int32_t flag) {
    return guarded(static_cast<const void*>(nullptr), [&]() -> const void* {
        // A zero flag refuses the conversion as surely as a null pointer does.
        if (!converter || !source || flag == 0) {
            return nullptr;
        }
        const auto found = converters().find(converter);
        // An address that is not in the table answers null, and it is never cast and used.
        return found ? found->convert(static_cast<const uint8_t*>(source)) : nullptr;
    });
}

NERLA_API int32_t NERLA_CALL Nerla_RGB32ConvertClose(void* converter) {
    // 1 only when the address was in the table. A second close of the same address answers 0.
    return guarded(0, [&] { return converter && converters().remove(converter) ? 1 : 0; });
}

// A positive height means the rows come bottom row first; the record keeps
// the top row first, so they are turned over.
NERLA_API NerlaBitmap* NERLA_CALL Nerla_RGB32ToHBitmap(const void* pixels, int32_t width,
                                                       int32_t height) {
    return guarded(static_cast<NerlaBitmap*>(nullptr), [&]() -> NerlaBitmap* {
        // INT32_MIN is refused because negating it to get the row count would overflow.
        if (!pixels || width <= 0 || height == 0 || height == std::numeric_limits<int32_t>::min()) {
            return nullptr;
        }
        // The row count is the height's magnitude. Its sign only sets the copy order.
        const int32_t rows = height < 0 ? -height : height;
        size_t rowBytes = 0;
        size_t bytes = 0;
        size_t total = 0;
        // Each step is checked: width times 4, the stride fitting int32_t for the record, stride
        // times rows, plus the header. For example, 1920 by 1080 gives a stride of 7680 and
        // 8,294,400 pixel bytes, plus sizeof(NerlaBitmap).
        if (__builtin_mul_overflow(static_cast<size_t>(width), size_t{4}, &rowBytes) ||
            rowBytes > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
            __builtin_mul_overflow(rowBytes, static_cast<size_t>(rows), &bytes) ||
            __builtin_add_overflow(bytes, sizeof(NerlaBitmap), &total)) {
            return nullptr;
        }
        // One block, as Nerla_FreeMem frees it: the record, then the pixels.
        auto* block = static_cast<uint8_t*>(std::malloc(total));
        if (!block) {
            return nullptr;
        }
        // The record sits at the start of the block, and its pixels start right after it.
        auto* bitmap = reinterpret_cast<NerlaBitmap*>(block);
        bitmap->width = width;
        // The stored height is always positive, whatever order the rows came in.
        bitmap->height = rows;
        bitmap->stride = static_cast<int32_t>(rowBytes);
        bitmap->pixels = block + sizeof(NerlaBitmap);
        const auto* source = static_cast<const uint8_t*>(pixels);
        for (size_t r = 0; r < static_cast<size_t>(rows); ++r) {
            // For a positive height, row r takes source row rows-1-r. With 3 rows, record rows 0,
            // 1, 2 take source rows 2, 1, 0. A negative height copies in order.
            const size_t from = height > 0 ? static_cast<size_t>(rows) - 1 - r : r;
            std::memcpy(bitmap->pixels + r * rowBytes, source + from * rowBytes, rowBytes);
        }
        return bitmap;
    });
}

}  // extern "C"
