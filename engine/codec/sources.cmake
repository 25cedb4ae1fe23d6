target_sources(nerla_codec PRIVATE
  codec/libav.cpp
  codec/codec_table.cpp
  codec/decoder_context.cpp
  codec/audio_output_format.cpp
  codec/audio_decoder.cpp
  codec/pixel_formats.cpp
  codec/picture_buffer.cpp
  codec/video_decoder.cpp
  codec/decoders.cpp)
# Headers only: libav is loaded at the first decode. Its headers want the C99
# constant macros in C++.
target_include_directories(nerla_codec PUBLIC ${LIBAV_INCLUDE_DIRS})
target_compile_definitions(nerla_codec PUBLIC __STDC_CONSTANT_MACROS)
