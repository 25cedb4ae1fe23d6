/*
 * Checks the library state and decodes the path text before anything is built, so `make` runs only
 * after both checks pass. The channel gets its window before the open call, is bound to that
 * window only once the open succeeds, and is then registered with ChannelList, whose handle is
 * returned.
 */
#include "api/channel_open.h"

#include <optional>
#include <string>

#include "frame/library.h"
#include "frame/text.h"
#include "graph/channel_list.h"

namespace nerla {

NerlaHandle openChannel(const void* path, NerlaWindow win, uint32_t flags, OpenSource source,
                        const std::function<std::unique_ptr<IDirectShow>()>& make) {
    if (!path) {
        return 0;  // no error code for a null path
    }
    Library& library = Library::instance();
    if (!library.initialised()) {
        setError(NERLA_ERROR_INIT);
        return 0;
    }
    const std::optional<std::string> text = readText(path, encodingFromSignForm(flags));
    if (!text) {
        setError(NERLA_ERROR_FORMAT);
        return 0;
    }
    const NerlaWindow window = win ? win : library.defaultWindow();
    std::unique_ptr<IDirectShow> channel = make();
    channel->setTargetWindow(window);
    const bool opened =
        source == OpenSource::File ? channel->OpenFile(*text) : channel->OpenURL(*text);
    // No error code is set here; the unregistered channel is destroyed when `channel` goes out of
    // scope.
    if (!opened) {
        return 0;
    }
    channel->bindVideoWindow(window, nullptr);
    setError(NERLA_OK);
    return ChannelList::instance().add(std::move(channel));
}

}  // namespace nerla
