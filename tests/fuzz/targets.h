// The fuzz targets' entry functions: each takes any bytes, checks what must
// hold of the code under test and aborts when it does not. The libFuzzer
// programs and the regression runner of the ordinary suite call the same ones.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nerlafuzz {

using Entry = int (*)(const uint8_t* data, size_t size);

int mplsReader(const uint8_t* data, size_t size);
int blurayFolder(const uint8_t* data, size_t size);
int pathText(const uint8_t* data, size_t size);
int clipProbe(const uint8_t* data, size_t size);
int textConversions(const uint8_t* data, size_t size);
int sampleConversions(const uint8_t* data, size_t size);
int iniFile(const uint8_t* data, size_t size);
int playlistFile(const uint8_t* data, size_t size);
int wavEncoder(const uint8_t* data, size_t size);
int userStream(const uint8_t* data, size_t size);
int updateCheck(const uint8_t* data, size_t size);

}  // namespace nerlafuzz
