target_sources(nerla_objects PRIVATE
  api/channel_open.cpp
  api/exports_attributes.cpp
  api/exports_custom_renderer.cpp
  api/exports_audio_devices.cpp
  api/exports_dsp.cpp
  api/exports_dvd.cpp
  api/exports_encoders.cpp
  api/exports_levels.cpp
  api/exports_library.cpp
  api/exports_plugin.cpp
  api/exports_rgb32.cpp
  api/exports_stream.cpp
  api/exports_streams.cpp
  api/exports_transport.cpp
  api/exports_utility.cpp
  api/exports_video.cpp
)
