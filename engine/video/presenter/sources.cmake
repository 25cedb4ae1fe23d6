target_sources(nerla_video PRIVATE
  video/presenter/x11_connection.cpp
  video/presenter/presenter_thread.cpp
  video/presenter/device_window.cpp
  video/presenter/egl_window_surface.cpp
  video/presenter/overlay_layer.cpp
  video/presenter/allocator.cpp
  video/presenter/video_sink.cpp
  video/presenter/egl_surface_output.cpp
  video/presenter/glx_stereo_output.cpp
  video/presenter/d3d_draw_device.cpp
)
