/*
 * Keeps the list of mixed streams, each with its aspect, opacity, rectangle and a cached quad,
 * under one mutex. Every setter that changes a rectangle or an opacity recomputes the quad at
 * once, so Compose only hands out stored vertices in attach order. Streams the host has not placed
 * follow their ideal rectangle through SetStreamAspect and FitUnplaced. After a change the lock is
 * dropped before the change handler runs.
 */
#include "video/mixer/multi_vmr9_mixer_control.h"

#include <algorithm>

namespace nerla {

void CMultiVMR9MixerControl::setChangeHandler(std::function<void()> handler) {
    std::lock_guard guard(lock_);
    changeHandler_ = std::move(handler);
}

void CMultiVMR9MixerControl::changed() const {
    // The handler is copied under the lock and run without it, so it may call back into this
    // object without deadlocking on the non-recursive mutex.
    std::function<void()> handler;
    {
        std::lock_guard guard(lock_);
        handler = changeHandler_;
    }
    if (handler) {
        handler();
    }
}

CMultiVMR9MixerControl::Stream* CMultiVMR9MixerControl::find(MixStreamId id) {
    auto it = std::find_if(streams_.begin(), streams_.end(),
                           [id](const Stream& stream) { return stream.id == id; });
    return it == streams_.end() ? nullptr : &*it;
}

const CMultiVMR9MixerControl::Stream* CMultiVMR9MixerControl::find(MixStreamId id) const {
    // Shares the lookup with the non-const overload; nothing is modified through it.
    return const_cast<CMultiVMR9MixerControl*>(this)->find(id);
}

std::optional<MixRect> CMultiVMR9MixerControl::idealFor(const Stream& stream, int width,
                                                        int height) {
    // An unknown aspect takes the window's: 800 x 600 gives 4/3, so the stream fills the window
    // 0..1. A zero height leaves aspect 0, so idealRect gives nullopt.
    const double aspect =
        stream.aspect > 0.0 ? stream.aspect : (height > 0 ? double(width) / height : 0.0);
    return idealRect(aspect, width, height);
}

MixStatus CMultiVMR9MixerControl::AddStream(MixStreamId id) {
    {
        std::lock_guard guard(lock_);
        // A duplicate id is refused with InvalidArg. A new stream covers the whole window at
        // opacity 1 and counts as unplaced.
        if (find(id)) {
            return MixStatus::InvalidArg;
        }
        streams_.push_back(Stream{id});
    }
    changed();
    return MixStatus::Ok;
}

MixStatus CMultiVMR9MixerControl::RemoveStream(MixStreamId id) {
    {
        std::lock_guard guard(lock_);
        auto it = std::find_if(streams_.begin(), streams_.end(),
                               [id](const Stream& stream) { return stream.id == id; });
        if (it == streams_.end()) {
            return MixStatus::NotFound;
        }
        // Erasing keeps the remaining streams in their attach order.
        streams_.erase(it);
    }
    changed();
    return MixStatus::Ok;
}

MixStatus CMultiVMR9MixerControl::SetAlpha(MixStreamId id, float opacity) {
    {
        std::lock_guard guard(lock_);
        Stream* stream = find(id);
        if (!stream) {
            return MixStatus::NotFound;
        }
        stream->opacity = std::clamp(opacity, 0.0f, 1.0f);
        // The cached quad is redone on each change, so Compose never computes geometry under the
        // lock.
        stream->vertices = quadOf(stream->rect, stream->opacity);
    }
    changed();
    return MixStatus::Ok;
}

std::optional<float> CMultiVMR9MixerControl::GetAlpha(MixStreamId id) const {
    std::lock_guard guard(lock_);
    const Stream* stream = find(id);
    return stream ? std::optional<float>(stream->opacity) : std::nullopt;
}

MixStatus CMultiVMR9MixerControl::SetOutputRect(MixStreamId id, const MixRect& rect) {
    {
        std::lock_guard guard(lock_);
        Stream* stream = find(id);
        if (!stream) {
            return MixStatus::NotFound;
        }
        // The rectangle is stored as given, without checks.
        stream->rect = rect;
        stream->placed = true;
        stream->vertices = quadOf(stream->rect, stream->opacity);
    }
    changed();
    return MixStatus::Ok;
}

std::optional<MixRect> CMultiVMR9MixerControl::GetOutputRect(MixStreamId id) const {
    std::lock_guard guard(lock_);
    const Stream* stream = find(id);
    return stream ? std::optional<MixRect>(stream->rect) : std::nullopt;
}

std::optional<MixRect> CMultiVMR9MixerControl::GetIdealOutputRect(MixStreamId id, int width,
                                                                  int height) const {
    std::lock_guard guard(lock_);
    const Stream* stream = find(id);
    return stream ? idealFor(*stream, width, height) : std::nullopt;
}

MixStatus CMultiVMR9MixerControl::SetStreamAspect(MixStreamId id, double aspect, int width,
                                                  int height) {
    bool moved = false;
    {
        std::lock_guard guard(lock_);
        Stream* stream = find(id);
        if (!stream) {
            return MixStatus::NotFound;
        }
        // Zero, negative and NaN aspects are all stored as 0, meaning not known yet.
        stream->aspect = aspect > 0.0 ? aspect : 0.0;
        // A placed stream keeps its rectangle but stores the new aspect for later ideal requests.
        // Ok is returned even when the window is empty and nothing moves.
        if (!stream->placed) {
            if (const std::optional<MixRect> ideal = idealFor(*stream, width, height)) {
                stream->rect = *ideal;
                stream->vertices = quadOf(stream->rect, stream->opacity);
                moved = true;
            }
        }
    }
    // Only a stream that moved triggers a notification.
    if (moved) {
        changed();
    }
    return MixStatus::Ok;
}

MixStatus CMultiVMR9MixerControl::SetIdealOutputRect(MixStreamId id, int width, int height) {
    {
        std::lock_guard guard(lock_);
        Stream* stream = find(id);
        if (!stream) {
            return MixStatus::NotFound;
        }
        const std::optional<MixRect> ideal = idealFor(*stream, width, height);
        // An empty window fails with InvalidArg and leaves the stream as it was.
        if (!ideal) {
            return MixStatus::InvalidArg;
        }
        stream->rect = *ideal;
        // Clears the placed flag, so the stream follows later aspect and window changes again.
        stream->placed = false;
        stream->vertices = quadOf(stream->rect, stream->opacity);
    }
    changed();
    return MixStatus::Ok;
}

void CMultiVMR9MixerControl::FitUnplaced(int width, int height) {
    bool moved = false;
    {
        std::lock_guard guard(lock_);
        for (Stream& stream : streams_) {
            const std::optional<MixRect> ideal = idealFor(stream, width, height);
            // Streams already at their ideal rectangle are skipped, so a resize to the same size
            // notifies nobody.
            if (!stream.placed && ideal && !(*ideal == stream.rect)) {
                stream.rect = *ideal;
                stream.vertices = quadOf(stream.rect, stream.opacity);
                moved = true;
            }
        }
    }
    if (moved) {
        changed();
    }
}

uint32_t CMultiVMR9MixerControl::backgroundColor() const {
    std::lock_guard guard(lock_);
    return background_;
}

void CMultiVMR9MixerControl::setBackgroundColor(uint32_t argb) {
    {
        std::lock_guard guard(lock_);
        background_ = argb;
    }
    // Notifies even when the colour is unchanged.
    changed();
}

void CMultiVMR9MixerControl::Compose(
    const std::function<void(MixStreamId, const std::array<MixVertex, 4>&)>& draw) const {
    // draw runs with the lock held, so it must not call this object's methods, which would
    // deadlock.
    std::lock_guard guard(lock_);
    for (const Stream& stream : streams_) {
        draw(stream.id, stream.vertices);
    }
}

size_t CMultiVMR9MixerControl::streamCount() const {
    std::lock_guard guard(lock_);
    return streams_.size();
}

}  // namespace nerla
