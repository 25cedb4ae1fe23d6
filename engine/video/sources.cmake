target_sources(nerla_video PRIVATE
  video/gl/egl_display.cpp
  video/gl/egl_context.cpp
  video/gl/current_context.cpp
  video/gl/offscreen_target.cpp
  video/gl/gl_extensions.cpp
  video/gl/gl_device.cpp
  video/gl/gl_device_pool.cpp
  video/frame_caps.cpp
  video/frame_planes.cpp
  video/frame_sampling.cpp
  video/eye_mix_probe.cpp
  video/folded_pairs.cpp
  video/cpu_fold.cpp
  video/picture_copy.cpp
  video/area_scaler.cpp
  video/view_value.cpp
  video/picture_shape.cpp
  video/picture_point.cpp
  video/view_programs.cpp
  video/program_builder.cpp
  video/plane_scene.cpp
  video/layout_detection.cpp
  video/layout_detector.cpp
  video/picture_layout.cpp
  video/color_space_converter.cpp
  video/stereo_eyes.cpp
  video/stereo_surface.cpp)
# The row conversion is written for the vectoriser, which -O2 keeps cautious.
set_source_files_properties(video/color_space_converter.cpp PROPERTIES
  COMPILE_OPTIONS "-ftree-vectorize;-fvect-cost-model=dynamic")
set_source_files_properties(video/area_scaler.cpp PROPERTIES
  COMPILE_OPTIONS "-ftree-vectorize;-fvect-cost-model=dynamic")
