// Reading an HTTP server's byte-range support from its source's headers.
#include "graph/byte_ranges.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace nerla {
namespace {

// One row of the table: name becomes the test's suffix, status the HTTP code, rangesField an
// optional extra response header, and expected what byteRangesOf must answer for them.
struct HeaderCase {
    const char* name;
    guint status;
    std::optional<std::string> rangesField;  // "Name: value"
    ByteRanges expected;
};

// Builds an element message shaped as an HTTP source reports its answer: an "http-headers"
// structure with the status code and a nested "response-headers" structure, which always holds
// Content-Length 1000 besides the optional field.
GstMessage* headersMessage(guint status, const std::optional<std::string>& rangesField) {
    GstStructure* response =
        gst_structure_new("response-headers", "Content-Length", G_TYPE_STRING, "1000", nullptr);
    if (rangesField) {
        // The field must hold ": ". The name ends at the first colon and the value starts two
        // characters later, so "Accept-Ranges: bytes" gives the name "Accept-Ranges" and the value
        // "bytes".
        const size_t colon = rangesField->find(':');
        gst_structure_set(response, rangesField->substr(0, colon).c_str(), G_TYPE_STRING,
                          rangesField->substr(colon + 2).c_str(), nullptr);
    }
    GstStructure* info =
        gst_structure_new("http-headers", "http-status-code", G_TYPE_UINT, status,
                          "response-headers", GST_TYPE_STRUCTURE, response, nullptr);
    // Setting a structure-typed field stores a copy of it, so the local one is freed here.
    gst_structure_free(response);
    return gst_message_new_element(nullptr, info);
}

class ByteRangesTest : public ::testing::TestWithParam<HeaderCase> {
  protected:
    static void SetUpTestSuite() { gst_init(nullptr, nullptr); }
};

TEST_P(ByteRangesTest, FromTheResponseHeaders) {
    GstMessage* message = headersMessage(GetParam().status, GetParam().rangesField);
    EXPECT_EQ(byteRangesOf(message), GetParam().expected);
    gst_message_unref(message);
}

// In these rows 206 offers ranges even with no header, and 200 depends on the field, whose name
// matches in either case and whose value "none" refuses. 302 and 404 give Unknown, even with
// "bytes" present.
INSTANTIATE_TEST_SUITE_P(
    Answers, ByteRangesTest,
    ::testing::Values(HeaderCase{"NoHeader", 200, std::nullopt, ByteRanges::Refused},
                      HeaderCase{"Bytes", 200, "Accept-Ranges: bytes", ByteRanges::Offered},
                      HeaderCase{"LowerCaseName", 200, "accept-ranges: bytes", ByteRanges::Offered},
                      HeaderCase{"None", 200, "Accept-Ranges: none", ByteRanges::Refused},
                      HeaderCase{"PartialContent", 206, std::nullopt, ByteRanges::Offered},
                      HeaderCase{"Redirect", 302, std::nullopt, ByteRanges::Unknown},
                      HeaderCase{"NotFound", 404, "Accept-Ranges: bytes", ByteRanges::Unknown}),
    [](const ::testing::TestParamInfo<HeaderCase>& param) { return param.param.name; });

// An EOS and an element message of another name carry no HTTP headers, so both give Unknown.
// gst_init is called here because this plain test has no suite setup.
TEST(ByteRanges, OtherMessagesSayNothing) {
    gst_init(nullptr, nullptr);
    GstMessage* eos = gst_message_new_eos(nullptr);
    EXPECT_EQ(byteRangesOf(eos), ByteRanges::Unknown);
    gst_message_unref(eos);
    GstMessage* element =
        gst_message_new_element(nullptr, gst_structure_new_empty("prepare-window-handle"));
    EXPECT_EQ(byteRangesOf(element), ByteRanges::Unknown);
    gst_message_unref(element);
}

}  // namespace
}  // namespace nerla
