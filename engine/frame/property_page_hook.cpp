/*
 * Keeps one host hook for showing a filter's settings; Nerla_SetPropertyPageHook replaces it and
 * showPropertyPage calls it.
 */
#include "frame/property_page_hook.h"

#include <mutex>

#include "frame/gst_ptr.h"

namespace nerla {
namespace {

std::mutex hookLock;
NerlaPropertyPageProc hookProc = nullptr;
void* hookUser = nullptr;

}  // namespace

bool showPropertyPage(GstElement* filter, NerlaWindow parent) {
    NerlaPropertyPageProc proc;
    void* user;
    {
        std::lock_guard lock(hookLock);
        proc = hookProc;
        user = hookUser;
    }
    // The hook runs outside hookLock, so it may replace the hook without deadlocking.
    if (!proc) {
        return false;
    }
    // The name is freed after the call, so the hook must copy it to keep it.
    GCharPtr name(gst_element_get_name(filter));
    proc(filter, name.get(), parent, user);
    return true;
}

}  // namespace nerla

extern "C" NERLA_API void NERLA_CALL Nerla_SetPropertyPageHook(NerlaPropertyPageProc hook,
                                                               void* user) {
    std::lock_guard lock(nerla::hookLock);
    nerla::hookProc = hook;
    nerla::hookUser = user;
}
