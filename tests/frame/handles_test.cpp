// Channel handles: numbering from 132457, never reused, stale handles refused
// by every export that takes one.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "error_preset.h"
#include "nerla.h"

namespace {

// The clip behind every channel in this file.
const char* const kClip = NERLA_FIXTURES "/audio.wav";

// The process's first channel, made before the first test whatever the
// order of the tests.
NerlaHandle g_firstHandle = 0;

// Runs before any test in the process. It makes and frees one channel in a started library,
// records that channel's handle, and then stops the library. The zero check keeps a repeated SetUp
// from running this again. If Init fails, the handle stays 0 and the first test's 132457 check
// fails.
class FirstChannel : public ::testing::Environment {
  public:
    void SetUp() override {
        if (g_firstHandle == 0 && Nerla_Init(0, 0) == 1) {
            g_firstHandle = Nerla_StreamCreateFile(kClip, 0, 0, 0);
            Nerla_StreamFree(g_firstHandle);
            Nerla_Free();
        }
    }
};

// Registered during static initialisation; gtest takes ownership of the environment.
const auto* const g_firstChannel = ::testing::AddGlobalTestEnvironment(new FirstChannel);

TEST(Handles, NumberedOnceForTheWholeProcess) {
    EXPECT_EQ(g_firstHandle, 132457u);
    ASSERT_EQ(Nerla_Init(0, 0), 1);
    // Other tests may have made channels since the environment ran, so only "greater than" is
    // checked here.
    const NerlaHandle first = Nerla_StreamCreateFile(kClip, 0, 0, 0);
    EXPECT_GT(first, g_firstHandle);
    ASSERT_EQ(Nerla_StreamFree(first), 1);
    const NerlaHandle second = Nerla_StreamCreateFile(kClip, 0, 0, 0);
    // The freed handle is not handed out again; the next one is the following number.
    EXPECT_EQ(second, first + 1);

    // Free destroys live channels; numbering continues after a new start.
    ASSERT_EQ(Nerla_Free(), 1);
    ASSERT_EQ(Nerla_Init(0, 0), 1);
    // The channel still live at Free is gone after the restart.
    EXPECT_EQ(Nerla_GetGraph(second), nullptr);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
    const NerlaHandle third = Nerla_StreamCreateFile(kClip, 0, 0, 0);
    // The counter survives Free and Init.
    EXPECT_EQ(third, second + 1);
    EXPECT_EQ(Nerla_StreamFree(third), 1);
    EXPECT_EQ(Nerla_Free(), 1);
}

TEST(Handles, StaleAndZeroHandlesAreRefused) {
    ASSERT_EQ(Nerla_Init(0, 0), 1);
    const NerlaHandle channel = Nerla_StreamCreateFile(kClip, 0, 0, 0);
    ASSERT_NE(channel, 0u);
    ASSERT_EQ(Nerla_StreamFree(channel), 1);
    // The cases are a freed channel, zero, 132456 (one below the first issued handle), and 999.
    for (NerlaHandle stale : {channel, NerlaHandle{0}, NerlaHandle{132456}, NerlaHandle{999}}) {
        SCOPED_TRACE(stale);
        EXPECT_EQ(Nerla_StreamFree(stale), 0);
        EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
        EXPECT_EQ(Nerla_GetGraph(stale), nullptr);
        EXPECT_EQ(Nerla_ChannelAddFile(stale, kClip, 0), 0);
        EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
    }
    EXPECT_EQ(Nerla_Free(), 1);
}

// Do-nothing callbacks give the exports valid function pointers, so only the handle is wrong.
void NERLA_CALL noSync(NerlaHandle, uint32_t, uintptr_t, uintptr_t) {}
void NERLA_CALL noDsp(uint32_t, NerlaHandle, void*, uint32_t, void*) {}

// Every built export that takes a channel, called with valid arguments but
// the handle; true when it answers its failure value.
struct HandleExport {
    const char* name;
    bool (*fails)(NerlaHandle);
};

const HandleExport kHandleExports[] = {
    {"Nerla_StreamFree", [](NerlaHandle h) { return Nerla_StreamFree(h) == 0; }},
    {"Nerla_ChannelAddFile", [](NerlaHandle h) { return Nerla_ChannelAddFile(h, kClip, 0) == 0; }},
    {"Nerla_ChannelPlay", [](NerlaHandle h) { return Nerla_ChannelPlay(h) == 0; }},
    {"Nerla_ChannelPause", [](NerlaHandle h) { return Nerla_ChannelPause(h) == 0; }},
    {"Nerla_ChannelStop", [](NerlaHandle h) { return Nerla_ChannelStop(h) == 0; }},
    {"Nerla_ChannelGetState", [](NerlaHandle h) { return Nerla_ChannelGetState(h) == 0; }},
    {"Nerla_ChannelGetLength",
     [](NerlaHandle h) { return Nerla_ChannelGetLength(h, NERLA_UNIT_SECONDS) == 0.0; }},
    {"Nerla_ChannelGetPosition",
     [](NerlaHandle h) { return Nerla_ChannelGetPosition(h, NERLA_UNIT_SECONDS) == 0.0; }},
    {"Nerla_ChannelSetPosition",
     [](NerlaHandle h) { return Nerla_ChannelSetPosition(h, 0.5, NERLA_UNIT_SECONDS) == 0; }},
    {"Nerla_ChannelSetPositionVB",
     [](NerlaHandle h) {
         return Nerla_ChannelSetPositionVB(h, 500, 0, NERLA_UNIT_MILLISECONDS) == 0;
     }},
    {"Nerla_ChannelGetInfo",
     [](NerlaHandle h) {
         // A zeroed struct makes the out-pointer valid, so only the handle can cause the refusal.
         NerlaChannelInfo info{};
         return Nerla_ChannelGetInfo(h, &info) == 0;
     }},
    {"Nerla_GetGraph", [](NerlaHandle h) { return Nerla_GetGraph(h) == nullptr; }},
    {"Nerla_EncoderRemoveClock", [](NerlaHandle h) { return Nerla_EncoderRemoveClock(h) == 0; }},
    {"Nerla_ChannelSetCallbackSync",
     [](NerlaHandle h) { return Nerla_ChannelSetCallbackSync(h, &noSync) == 0; }},
    {"Nerla_ChannelRemCallbackSync",
     [](NerlaHandle h) { return Nerla_ChannelRemCallbackSync(h) == 0; }},
    {"Nerla_ChannelSetDSP",
     [](NerlaHandle h) { return Nerla_ChannelSetDSP(h, &noDsp, nullptr) == 0u; }},
    {"Nerla_ChannelRemoveDSP", [](NerlaHandle h) { return Nerla_ChannelRemoveDSP(h, 1) == 0; }},
    {"Nerla_ChannelSetFX",
     [](NerlaHandle h) { return Nerla_ChannelSetFX(h, NERLA_FX_ECHO) == 0u; }},
    {"Nerla_ChannelRemoveFX", [](NerlaHandle h) { return Nerla_ChannelRemoveFX(h, 1) == 0; }},
    {"Nerla_SetFXParameters",
     [](NerlaHandle h) {
         const DSFXEcho echo{50, 50, 500, 500, 0};
         return Nerla_SetFXParameters(h, 1, &echo) == 0;
     }},
    {"Nerla_GetFXParameters",
     [](NerlaHandle h) {
         DSFXEcho echo{};
         return Nerla_GetFXParameters(h, 1, &echo) == 0;
     }},
    {"Nerla_ChannelSetAttribute",
     [](NerlaHandle h) { return Nerla_ChannelSetAttribute(h, NERLA_ATTRIB_VOLUME, 50) == 0; }},
    {"Nerla_ChannelGetAttribute",
     [](NerlaHandle h) { return Nerla_ChannelGetAttribute(h, NERLA_ATTRIB_VOLUME) == 0.0f; }},
    {"Nerla_ChannelSlideAttrib",
     [](NerlaHandle h) {
         return Nerla_ChannelSlideAttrib(h, NERLA_ATTRIB_VOLUME, 50, 100, nullptr, nullptr) == 0;
     }},
    {"Nerla_ChannelGetData",
     [](NerlaHandle h) {
         // The size is passed in bytes: 256 floats.
         float data[256];
         return Nerla_ChannelGetData(h, data, sizeof data) == 0;
     }},
    {"Nerla_ChannelGetLevel", [](NerlaHandle h) { return Nerla_ChannelGetLevel(h) == 0u; }},
    {"Nerla_ChannelSetAudioDevice",
     [](NerlaHandle h) { return Nerla_ChannelSetAudioDevice(h, NERLA_AUDIO_RENDERER_NULL) == 0; }},
    {"Nerla_DVDChannelMenu", [](NerlaHandle h) { return Nerla_DVDChannelMenu(h, 23, 0, 0) == 0; }},
    {"Nerla_DVDGetProperty",
     [](NerlaHandle h) { return Nerla_DVDGetProperty(h, 0x10010, 0) == 0; }},
    {"Nerla_DVDSetProperty", [](NerlaHandle h) { return Nerla_DVDSetProperty(h, 100, 0) == 0; }},
    {"Nerla_CameraControlGetRange",
     [](NerlaHandle h) {
         int32_t range[5] = {};
         return Nerla_CameraControlGetRange(h, 6, range) == 0;
     }},
    {"Nerla_CameraControlGetProp",
     [](NerlaHandle h) { return Nerla_CameraControlGetProp(h, 6) == 0; }},
    {"Nerla_CameraControlSetProp",
     [](NerlaHandle h) { return Nerla_CameraControlSetProp(h, 6, 5, 2) == 0; }},
    {"Nerla_ChannelSetWindow", [](NerlaHandle h) { return Nerla_ChannelSetWindow(h, 0, 0) == 0; }},
    {"Nerla_ChannelResizeWindow",
     [](NerlaHandle h) { return Nerla_ChannelResizeWindow(h, 0, 0, 0, 64, 48) == 0; }},
    {"Nerla_ChannelAddWindow", [](NerlaHandle h) { return Nerla_ChannelAddWindow(h, 0, 1) == 0u; }},
    {"Nerla_ChannelRemoveWindow",
     [](NerlaHandle h) { return Nerla_ChannelRemoveWindow(h, 1) == 0; }},
    {"Nerla_ChannelRepaint", [](NerlaHandle h) { return Nerla_ChannelRepaint(h, 0, 0, 0) == 0; }},
    {"Nerla_ChannelGetBitmap",
     [](NerlaHandle h) { return Nerla_ChannelGetBitmap(h, 0) == nullptr; }},
    {"Nerla_ChannelOverlayBMP",
     [](NerlaHandle h) {
         const NerlaOverlayBitmap overlay{};
         return Nerla_ChannelOverlayBMP(h, 0, &overlay) == 0;
     }},
    {"Nerla_ChannelSetColorValue",
     [](NerlaHandle h) { return Nerla_ChannelSetColorValue(h, 0, 1, 0.5f) == 0; }},
    {"Nerla_ChannelColorRange",
     [](NerlaHandle h) {
         NerlaColorRange range{};
         range.control = 1;
         return Nerla_ChannelColorRange(h, 0, 1, &range) == 0;
     }},
    {"Nerla_MixSetLayerAlpha",
     [](NerlaHandle h) { return Nerla_MixSetLayerAlpha(h, 0, 0, 50.0f) == 0; }},
    {"Nerla_MixGetLayerAlpha", [](NerlaHandle h) { return Nerla_MixGetLayerAlpha(h, 0) == 0.0f; }},
    {"Nerla_MixLayerResize",
     [](NerlaHandle h) { return Nerla_MixLayerResize(h, 0, 0, 0, 10, 10) == 0; }},
    {"Nerla_ChannelGetLayout",
     [](NerlaHandle h) {
         // Presetting origin to FROM_PICTURE lets the check prove that the call wrote FROM_NONE.
         int32_t origin = NERLA_LAYOUT_FROM_PICTURE;
         return Nerla_ChannelGetLayout(h, &origin) == 0 && origin == NERLA_LAYOUT_FROM_NONE;
     }},
    {"Nerla_ChannelStreamsCount", [](NerlaHandle h) { return Nerla_ChannelStreamsCount(h) == 0; }},
    {"Nerla_ChannelGetStream",
     [](NerlaHandle h) {
         NerlaStreamInfo info{};
         return Nerla_ChannelGetStream(h, 0, &info, 0) == 0;
     }},
    {"Nerla_ChannelEnumerateStreams",
     [](NerlaHandle h) {
         // A lambda with no capture converts to the plain function pointer the export expects.
         return Nerla_ChannelEnumerateStreams(
                    h, [](int32_t, const void*, int32_t, int32_t, void*) {}, nullptr, 0) == 0;
     }},
    {"Nerla_ChannelEnableStream",
     [](NerlaHandle h) { return Nerla_ChannelEnableStream(h, 0) == 0; }},
    {"Nerla_ChannelGetConnectedFilters",
     [](NerlaHandle h) { return Nerla_ChannelGetConnectedFilters(h, nullptr, 0, 0) == 0; }},
    {"Nerla_ShowFilterPropertyPage",
     [](NerlaHandle h) { return Nerla_ShowFilterPropertyPage(h, 0, 0) == 0; }},
    {"Nerla_ChannelLoadSubtitle",
     [](NerlaHandle h) { return Nerla_ChannelLoadSubtitle(h, kClip, 0) == 0; }},
    {"Nerla_ChannelSetSubtitleDepth",
     [](NerlaHandle h) { return Nerla_ChannelSetSubtitleDepth(h, 4) == 0; }},
};

// The exports the header declares with a channel handle among their
// parameters.
std::set<std::string> declaredWithHandle() {
    std::ifstream header(NERLA_HEADER);
    const std::string text((std::istreambuf_iterator<char>(header)),
                           std::istreambuf_iterator<char>());
    // Group 1 captures the name, and group 2 captures the parameter text up to ");". Because [^;]*
    // stops at the first semicolon, a declaration may span lines but cannot run on into the next
    // one.
    const std::regex declaration(R"(NERLA_API[^;(]*NERLA_CALL\s+(\w+)\s*\(([^;]*)\);)");
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), declaration);
         it != std::sregex_iterator(); ++it) {
        // A plain substring search, so any parameter text containing "NerlaHandle" counts. A
        // handle in the return type sits before "(" and is not counted.
        if ((*it)[2].str().find("NerlaHandle") != std::string::npos) {
            names.insert((*it)[1].str());
        }
    }
    return names;
}

// The check runs both ways. Every listed name must be declared with a handle. Every such
// declaration that resolves in the running process must be listed. Declared functions that are not
// built resolve to null and are skipped.
TEST(Handles, TheTableHoldsEveryBuiltExportThatTakesAHandle) {
    const std::set<std::string> declared = declaredWithHandle();
    std::set<std::string> listed;
    for (const HandleExport& e : kHandleExports) {
        listed.insert(e.name);
        EXPECT_EQ(declared.count(e.name), 1u) << e.name << " takes no handle in nerla.h";
    }
    for (const std::string& name : declared) {
        // RTLD_DEFAULT searches the objects already loaded into the process.
        if (dlsym(RTLD_DEFAULT, name.c_str()) != nullptr) {
            EXPECT_EQ(listed.count(name), 1u) << name << " is built: add it to kHandleExports";
        }
    }
}

// Each bad handle after each of two codes set by the call before: NERLA_OK
// from a call that succeeded, and NERLA_ERROR_ILLPARAM.
TEST(Handles, EveryExportSetsTheHandleErrorForABadHandle) {
    ASSERT_EQ(Nerla_Init(0, 0), 1);
    // The live channel serves only the presets; it is never used as a bad handle.
    const NerlaHandle live = Nerla_StreamCreateFile(kClip, 0, 0, 0);
    ASSERT_NE(live, 0u);
    const NerlaHandle freed = Nerla_StreamCreateFile(kClip, 0, 0, 0);
    ASSERT_NE(freed, 0u);
    ASSERT_EQ(Nerla_StreamFree(freed), 1);
    // One below the first handle the process issues, so it was never valid.
    const NerlaHandle neverIssued = 132456;

    // A successful sync-callback set on the live channel leaves NERLA_OK. If that call fails, -1
    // comes back, so the ASSERT below stops the test.
    const auto presetOk = [live] {
        return Nerla_ChannelSetCallbackSync(live, &noSync) == 1 ? Nerla_ErrorGetCode() : -1;
    };
    const auto presetIllParam = [live] { return error_preset::presetError(live); };
    struct Preset {
        const char* name;
        int32_t code;
        std::function<int32_t()> set;
    };
    // Two different prior codes show that the export sets the handle error itself. A preset of
    // NERLA_ERROR_HANDLE is left out, because an export that set nothing would pass it.
    const Preset presets[] = {{"NERLA_OK", NERLA_OK, presetOk},
                              {"NERLA_ERROR_ILLPARAM", NERLA_ERROR_ILLPARAM, presetIllParam}};
    for (const HandleExport& e : kHandleExports) {
        for (NerlaHandle bad : {freed, NerlaHandle{0}, neverIssued}) {
            for (const Preset& preset : presets) {
                SCOPED_TRACE(std::string(e.name) + " on " + std::to_string(bad) + " after " +
                             preset.name);
                // This proves the preset took effect before the call under test.
                ASSERT_EQ(preset.set(), preset.code);
                EXPECT_TRUE(e.fails(bad));
                EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
            }
        }
    }
    // The live channel is freed before the library stops.
    EXPECT_EQ(Nerla_StreamFree(live), 1);
    EXPECT_EQ(Nerla_Free(), 1);
}

}  // namespace
