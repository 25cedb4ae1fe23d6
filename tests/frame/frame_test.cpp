// The library frame: start and stop, configuration, last-error code and the
// stateless utilities, through the C interface.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "nerla.h"

namespace {

// The last-error code before any call of the process, read before the first
// test whatever the order of the tests.
int32_t g_codeAtStart = -1;

class ProcessStart : public ::testing::Environment {
  public:
    void SetUp() override {
        if (g_codeAtStart == -1) {
            g_codeAtStart = Nerla_ErrorGetCode();
        }
    }
};

const auto* const g_processStart = ::testing::AddGlobalTestEnvironment(new ProcessStart);

// Stopped, with NERLA_OK as the last-error code: a start and a stop that
// succeed set it, so an INIT code after the next call is that call's.
void stoppedWithCodeOk() {
    ASSERT_EQ(Nerla_Init(0, 0), 1);
    ASSERT_EQ(Nerla_Free(), 1);
    ASSERT_EQ(Nerla_ErrorGetCode(), NERLA_OK);
}

TEST(Frame, CallsBeforeInitReportInitError) {
    EXPECT_EQ(g_codeAtStart, NERLA_OK);
    stoppedWithCodeOk();
    EXPECT_EQ(Nerla_Free(), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_INIT);
    stoppedWithCodeOk();
    EXPECT_EQ(Nerla_StreamCreateFile(NERLA_FIXTURES "/sbs.mp4", 0, 0, 0), 0u);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_INIT);
    stoppedWithCodeOk();
    EXPECT_EQ(Nerla_GetGraph(132457), nullptr);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_INIT);
}

TEST(Frame, InitIsIdempotentAndKeepsTheFirstWindow) {
    ASSERT_EQ(Nerla_Free(), 0);  // stopped, code INIT
    ASSERT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_INIT);
    ASSERT_EQ(Nerla_Init(0x1234, 0), 1);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_OK);
    EXPECT_EQ(Nerla_GetConfig(NERLA_CONFIG_DEFAULT_WINDOW), 0x1234);
    EXPECT_EQ(Nerla_Init(0x5678, 0), 1);
    EXPECT_EQ(Nerla_GetConfig(NERLA_CONFIG_DEFAULT_WINDOW), 0x1234);
    EXPECT_EQ(Nerla_GetGraph(0), nullptr);  // code HANDLE
    ASSERT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
    EXPECT_EQ(Nerla_Free(), 1);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_OK);
    // Without a window and without a display, the active window is none.
    ASSERT_EQ(Nerla_Init(0, 0), 1);
    EXPECT_EQ(Nerla_GetConfig(NERLA_CONFIG_DEFAULT_WINDOW), 0);
    EXPECT_EQ(Nerla_Free(), 1);
}

TEST(Frame, VersionIsConstant) {
    EXPECT_EQ(Nerla_GetVersion(), 66305);
}

// The header's and the library's version are the project's.
TEST(Frame, VersionIsTheProjects) {
    unsigned major = 0, minor = 0, patch = 0;
    ASSERT_EQ(std::sscanf(NERLA_PROJECT_VERSION, "%u.%u.%u", &major, &minor, &patch), 3);
    const auto expected = static_cast<int32_t>(major << 16 | minor << 8 | patch);
    EXPECT_EQ(NERLA_VERSION, expected);
    EXPECT_EQ(Nerla_GetVersion(), expected);
}

TEST(Frame, ConfigurationOptions) {
    struct Case {
        uint32_t option;
        intptr_t value;
        intptr_t returned;
        intptr_t stored;
    };
    const Case cases[] = {
        {0x1000, 9, 9, 1},      {0x1000, 0, 0, 1},
        {0x1000, 4, 4, 4},      {0x1000, 7, 7, 7},
        {0x1000, -3, -3, 1},    {0x1001, 77, 0x1001, 77},
        {0x1002, 5, 5, 5},      {0x1004, 10094, 10094, 10094},
        {0x1004, -1, -1, -1},   {0x1005, 5, 0x1005, 1},
        {0x1005, 0, 0x1005, 0}, {0x1003, 7, 0x1003, 0},
        {0x2000, 1, 0x2000, 0},
    };
    ASSERT_EQ(Nerla_Free(), 0);  // stopped, code INIT
    const int before = Nerla_ErrorGetCode();
    ASSERT_EQ(before, NERLA_ERROR_INIT);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.option << " <- " << std::dec << c.value);
        EXPECT_EQ(Nerla_SetConfig(c.option, c.value), c.returned);
        EXPECT_EQ(Nerla_GetConfig(c.option), c.stored);
    }
    EXPECT_EQ(Nerla_ErrorGetCode(), before);  // setters never fail
    // Back to the defaults for the tests that follow in any order.
    Nerla_SetConfig(0x1000, 1);
    Nerla_SetConfig(0x1001, 0);
    Nerla_SetConfig(0x1002, 2);
    Nerla_SetConfig(0x1004, -1);
    Nerla_SetConfig(0x1005, 0);
}

TEST(Frame, ConversionsAtTheInterface) {
    ASSERT_EQ(Nerla_Init(0, 0), 1);  // picks the vector routine where there is one
    const float in[] = {1.0f, -1.0f, 0.0f, 0.5f, 2.0f, -2.0f, 1.0f, -1.0f, 0.25f};
    int16_t out16[10];
    out16[9] = 99;
    EXPECT_EQ(Nerla_Float2Int(in, out16, 9, 2), 0);  // answers 0 by design
    const int16_t expected16[] = {32767, -32768, 0, 16384, 32767, -32768, 32767, -32768};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(out16[i], expected16[i]) << i;
    }
    EXPECT_NEAR(out16[8], 8192, 1);  // the vector routine is within one unit
    EXPECT_EQ(out16[9], 99);         // nothing past the count
    uint8_t out8[5] = {7, 7, 7, 7, 7};
    EXPECT_EQ(Nerla_Float2Int(in, out8, 4, 1), 0);
    EXPECT_EQ(out8[0], 255);
    EXPECT_EQ(out8[1], 0);
    EXPECT_EQ(out8[2], 128);
    EXPECT_NEAR(out8[3], 192, 1);
    EXPECT_EQ(out8[4], 7);

    const uint8_t bytes[] = {0, 128, 255};
    float back[4] = {5.0f, 5.0f, 5.0f, 5.0f};
    EXPECT_EQ(Nerla_Int2Float(bytes, back, 3, 1), 0);
    EXPECT_EQ(back[0], -1.0f);
    EXPECT_EQ(back[1], 0.0f);
    EXPECT_FLOAT_EQ(back[2], 127.0f / 128.0f);
    EXPECT_EQ(back[3], 5.0f);
    const int16_t words[] = {16384, -32768, 0};
    EXPECT_EQ(Nerla_Int2Float(words, back, 3, 2), 0);
    EXPECT_EQ(back[0], 0.5f);
    EXPECT_EQ(back[1], -1.0f);
    EXPECT_EQ(back[2], 0.0f);
    EXPECT_EQ(back[3], 5.0f);
    // Unsupported widths and a zero count write nothing.
    float untouched[2] = {7.0f, 7.0f};
    EXPECT_EQ(Nerla_Int2Float(out16, untouched, 2, 5), 0);
    EXPECT_EQ(Nerla_Int2Float(out16, untouched, 0, 2), 0);
    EXPECT_EQ(untouched[0], 7.0f);
    EXPECT_EQ(untouched[1], 7.0f);
    int32_t guard[2] = {42, 42};
    EXPECT_EQ(Nerla_Float2Int(in, guard, 2, 0), 0);
    EXPECT_EQ(guard[0], 42);
    EXPECT_EQ(guard[1], 42);
    EXPECT_EQ(Nerla_Free(), 1);
}

TEST(Frame, AudioDeviceTypes) {
    struct Case {
        const char* name;
        int type;
    };
    const Case cases[] = {
        {"Digital Output (S/PDIF)", 2},
        {"Realtek Digital", 2},
        {"S/PDIF out", 2},
        {"HDMI 2 (NVIDIA High Definition)", 1},
        {"AMD HD Audio", 1},
        {"ATI HDMI", 1},
        {"Built-in Audio Analog Stereo", 0},
        {"hdmi output", 0},
        {"digital out", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Nerla_GetAudioDeviceType(c.name, 0), c.type);
        std::u16string wide(c.name, c.name + std::strlen(c.name));
        EXPECT_EQ(Nerla_GetAudioDeviceType(wide.c_str(), 0x80000000u), c.type);
    }
    EXPECT_EQ(Nerla_GetAudioDeviceType("Digital", 5), -1);
    EXPECT_EQ(Nerla_GetAudioDeviceType("Digital", 1), -1);
    EXPECT_EQ(Nerla_GetAudioDeviceType(nullptr, 0), 0);
}

TEST(Frame, MemoryAndDecoderRecord) {
    void* block = Nerla_AllocMem(64);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, 64);
    EXPECT_EQ(Nerla_FreeMem(block), 1);
    EXPECT_EQ(Nerla_FreeMem(nullptr), 0);

    auto* record = static_cast<uint32_t*>(Nerla_CreateDecoder(11, 22));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record[0], 22u);
    EXPECT_EQ(record[1], 11u);
    EXPECT_EQ(Nerla_FreeMem(record), 1);
}

TEST(Frame, MonitorsWithoutDisplay) {
    if (std::getenv("DISPLAY")) {
        GTEST_SKIP() << "runs without a display";
    }
    EXPECT_EQ(Nerla_GetMonitorsCount(), 0);
    NerlaRect rect{1, 2, 3, 4};
    EXPECT_EQ(Nerla_GetMonitorRect(1, &rect), 0);
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.top, 2);
    EXPECT_EQ(rect.right, 3);
    EXPECT_EQ(rect.bottom, 4);
}

}  // namespace
