// DVD channels: creation, the navigator's commands and the disc's queries.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "api/export_guard.h"
#include "frame/library.h"
#include "frame/text.h"
#include "graph/channel_list.h"
#include "graph/direct_show.h"
#include "graph/dvd_folder.h"
#include "graph/dvd_navigator.h"
#include "nerla.h"

using nerla::DvdNavigator;
using nerla::guarded;
using nerla::IDirectShow;

namespace {

// A null path reads the default drive; no folder found: no error code.
std::optional<std::string> deviceFor(const void* path, uint32_t flags) {
    // A null path skips reading and resolves to the default drive, and no folder lookup is made
    // for it.
    if (!path) {
        return std::string(nerla::kDefaultDvdDrive);
    }
    // The path's text encoding comes from the sign form of the same flags that are later passed to
    // the channel.
    const std::optional<std::string> text =
        nerla::readText(path, nerla::encodingFromSignForm(flags));
    if (!text) {
        nerla::setError(NERLA_ERROR_FORMAT);
        return std::nullopt;
    }
    // Whatever the folder lookup answers is returned unchanged, so the caller treats an empty
    // result as a failed create.
    return nerla::chooseDvdFolder(*text);
}

// Finds the channel by handle and runs the operation on it inside guarded, with 0 as the answer
// for an unknown handle or a caught failure.
template <typename Operation>
int32_t onDvd(NerlaHandle channel, Operation operation) {
    return guarded(0, [&] {
        // The use is held until the operation returns, so the channel stays reachable for the
        // whole call.
        const nerla::ChannelUse target = nerla::ChannelList::instance().use(channel);
        if (!target) {
            return 0;
        }
        return operation(*target.get());
    });
}

}  // namespace

extern "C" {

NERLA_API NerlaHandle NERLA_CALL Nerla_StreamCreateDVD(const void* path, int32_t /*reserved*/,
                                                       NerlaWindow win, uint32_t flags) {
    // Steps run in this order: library check, device path, channel built and given its window,
    // disc opened, video window bound, then the channel handed to the list for a handle.
    return guarded(0u, [&]() -> NerlaHandle {
        nerla::Library& library = nerla::Library::instance();
        if (!library.initialised()) {
            nerla::setError(NERLA_ERROR_INIT);
            return 0;
        }
        const std::optional<std::string> device = deviceFor(path, flags);
        if (!device) {
            return 0;
        }
        // A null window falls back to the library's default window, both for the target and for
        // the binding after opening.
        const NerlaWindow window = win ? win : library.defaultWindow();
        auto channel = std::make_unique<IDirectShow>(flags);
        channel->setTargetWindow(window);
        // On a failed open, the unique_ptr still owns the channel, so it is destroyed on return
        // and no handle is made.
        if (!channel->OpenDVD(*device)) {
            return 0;
        }
        channel->bindVideoWindow(window, nullptr);
        nerla::setError(NERLA_OK);
        // Ownership moves to the channel list, and the handle it gives back is the create's
        // result.
        return nerla::ChannelList::instance().add(std::move(channel));
    });
}

NERLA_API int32_t NERLA_CALL Nerla_DVDSetProperty(NerlaHandle channel, int32_t property,
                                                  int32_t value) {
    return onDvd(channel, [&](IDirectShow& target) {
        // withDvd hands over the navigator or null, and a channel without one answers 0.
        return target.withDvd(
            [&](DvdNavigator* dvd) { return dvd ? dvd->SetProperty(property, value) : 0; });
    });
}

NERLA_API int32_t NERLA_CALL Nerla_DVDGetProperty(NerlaHandle channel, int32_t property,
                                                  int32_t argument) {
    return onDvd(channel, [&](IDirectShow& target) {
        return target.withDvd(
            [&](DvdNavigator* dvd) { return dvd ? dvd->GetProperty(property, argument) : 0; });
    });
}

NERLA_API int32_t NERLA_CALL Nerla_DVDChannelMenu(NerlaHandle channel, int32_t command,
                                                  int32_t argument1, int32_t argument2) {
    return onDvd(channel, [&](IDirectShow& target) {
        int32_t a = argument1;
        int32_t b = argument2;
        // Only these two commands take window coordinates in the two arguments. Every other
        // command passes its arguments to Menu unchanged.
        if (command == DvdNavigator::kSelectAt || command == DvdNavigator::kActivateAt) {
            // The window's point, as the frame pixel shown there.
            const std::optional<std::array<int, 2>> point = target.framePointAt(a, b);
            if (!point) {
                return 0;  // on the bars: no button there
            }
            // The converted frame pixel replaces both arguments, so Menu gets frame coordinates
            // and never window ones.
            a = (*point)[0];
            b = (*point)[1];
        }
        return target.withDvd(
            [&](DvdNavigator* dvd) { return dvd ? dvd->Menu(command, a, b) : 0; });
    });
}

}  // extern "C"
